#pragma once
// CSmallMapDlg and CLargeMapDlg: the map page shown while a recording plays. The small window
// sits over the main window's video; the large one docks at the main window's left edge or
// floats. Both load the page when they are created and keep it for the run.

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "maps/map_state.h"
#include "ui/maps/web_page.h"

namespace nv {

class CxSkinButton;

// What both windows share: the browser, the bridge, page readiness and the script operations.
// A top-level window without a Qt parent (see the constructor): its owner deletes it.
class CMapDlg : public QDialog {
    Q_OBJECT
  public:
    // state: the main window's map state, read for SyncState and changed by callbacks.
    CMapDlg(QWidget* mainWindow, const QString& workFolder, MapState* state, int background,
            const QRect& browserRect);

    // Loads the page (the browser stays collapsed until it is ready) and starts timer 0.
    void Start();
    bool pageReady() const { return ready_; }
    CExplorer1* browser() const { return browser_; }
    CWebPage& webPage() { return page_; }

    // When the page has no document yet and the browser has finished loading, the page
    // becomes the document; false when there is still none.
    bool EnsureDocument();
    // moveMap, only for positions the map shows (both above 10 degrees).
    bool ShowPosition(double latitude, double longitude);
    bool CenterOn(const std::string& latitude, const std::string& longitude);
    bool SetMarker(const std::string& on);
    // No vehicle until the next ShowPosition; say: "No position" shown in the corner.
    bool ClearPosition(bool say);
    // The recording's track (keyless page only; the other pages lack the function).
    bool SetTrack(const std::vector<TrackPoint>& points);
    // Zoom, scroll, style, mode and marker from the state, in this order.
    void SyncState();
    // True when the page is ready and its visible tiles have loaded (or failed), as last
    // answered by the page after the last script call; asks the page again.
    bool Settled();

    // The main window's top-left corner on the screen.
    std::function<QPoint()> mainTopLeft;
    // The main window's frame on the screen (unset: a window of no size at mainTopLeft).
    std::function<QRect()> mainFrame;
    // The available area of the main window's screen (unset: the screen of the window's
    // parent, else its own).
    std::function<QRect()> screenArea;
    // Every key press in the window (none reaches the browser).
    std::function<void(int key)> onKey;

    QTimer readyTimer;  // 0: 500 ms, then 1000 ms: page readiness

  signals:
    void pageBecameReady();
    // A zoom, scroll, style or mode callback changed the state.
    void stateChanged();

  protected:
    virtual void SizeCallback(MapCallbackKind kind) = 0;
    virtual void PageReady() {}
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QPoint MainTopLeft() const { return mainTopLeft ? mainTopLeft() : QPoint(); }
    QRect MainFrame() const;
    QRect ScreenArea() const;

    MapState* state_;
    QPointer<QWidget> mainWindow_;

  private:
    void CheckReady();
    void OnCallback(const MapCallback& cb);
    bool Call(const std::string& name, const std::vector<std::string>& arguments);

    QString workFolder_;
    QImage background_;
    QRect browserRect_;
    CExplorer1* browser_;
    CWebPage page_;
    bool ready_ = false;
    bool settled_ = false;
    bool asking_ = false;
    int answeredAt_ = -1;
};

class CSmallMapDlg : public CMapDlg {
    Q_OBJECT
  public:
    enum { kDialog = 132, kIdBrowser = 1036, kBackground = 2006 };
    CSmallMapDlg(QWidget* mainWindow, const QString& workFolder, MapState* state);

    // Screen rectangle for a main window at this corner.
    static QRect PlacementFor(const QPoint& mainTopLeft);
    void FollowMainWindow();

    QTimer deleteFilesTimer;  // 1: 4000 ms, one-shot: remove the page files

  signals:
    void largeMapRequested();

  protected:
    void SizeCallback(MapCallbackKind kind) override;
    void PageReady() override;
    void showEvent(QShowEvent* event) override;

  private:
    QString workFolder_;
};

class CLargeMapDlg : public CMapDlg {
    Q_OBJECT
  public:
    enum {
        kDialog = 133,
        kIdBrowser = 1004,
        kIdClose = 1039,
        kIdDock = 1040,
        kIdFloat = 1041,
        kBackground = 2007
    };
    CLargeMapDlg(QWidget* mainWindow, const QString& workFolder, MapState* state);

    // Docked beside the main window: at its left (main left - 501) where the screen has room
    // there, else at its right (main right + 1). screen: the available area of the main
    // window's screen; a null one always has room.
    static QRect PlacementFor(const QRect& mainFrame, const QRect& screen);
    CxSkinButton* button(int id) const;
    // Docked while the dock button is shown, floating while the float button is.
    bool docked() const;
    void FollowMainWindow();

  signals:
    // The page's small-map button or the close button.
    void smallMapRequested();
    // The main window lays its map windows out again (the float button docks at once).
    void moveNotification();

  protected:
    void SizeCallback(MapCallbackKind kind) override;
    void PageReady() override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // setLargeMapOptions, on the first showing with a ready page.
    void SetLargeOptionsOnce();
    CxSkinButton* close_;
    CxSkinButton* dock_;
    CxSkinButton* float_;
    bool largeOptionsSet_ = false;
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace nv
