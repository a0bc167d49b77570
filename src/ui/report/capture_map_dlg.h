#pragma once
// CCaptureMapDlg: the map view the printed report takes its map picture from. It is never seen:
// fully transparent, it loads the map page once, is aimed at the moment of the report and copied
// to a picture.

#include <QImage>
#include <QWidget>

#include "maps/map_state.h"
#include "ui/maps/web_page.h"

namespace nv {

// How long a map picture waits at most for its page and tiles (the print command and --report).
inline constexpr int kMapPictureWaitMs = 10000;

class CCaptureMapDlg : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 450;

    explicit CCaptureMapDlg(QWidget* owner);
    ~CCaptureMapDlg() override;

    // Loads the map page (the map files written into a folder of the caller's).
    void Navigate(const QString& pagePath);
    bool ready() const { return browser_->ReadyState() == 4; }
    // Aims the map: the position when there is one, then the map state, the marker and the
    // page's print options. Before the page is ready the calls wait for it.
    void Prepare(const MapState& state, bool hasPosition, double latitude, double longitude,
                 const std::vector<TrackPoint>& track);
    // The page's tiles for the moment have loaded (or failed); polled.
    bool Settled();
    // The map as shown: 300 x 450.
    QImage Grab();
    CExplorer1* browser() const { return browser_; }

  private:
    void RunCalls();
    CExplorer1* browser_;
    CWebPage page_;
    MapState state_;
    bool pending_ = false;
    bool hasPosition_ = false;
    double latitude_ = 0;
    double longitude_ = 0;
    std::vector<TrackPoint> track_;
    bool asking_ = false;
    bool settled_ = false;
};

// The map picture of a position through a map view of its own, with the map files in a private
// temporary folder (for reports made without the viewer's windows). Waits at most timeoutMs for
// the page and its tiles; a null picture when the page did not load.
QImage MapPictureAt(const MapState& state, int languageIndex, const std::string& settingsFile,
                    double latitude, double longitude, const std::vector<TrackPoint>& track,
                    int timeoutMs = kMapPictureWaitMs);

}  // namespace nv
