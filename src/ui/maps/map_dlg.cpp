/*
 * Hosts a web map page in a small and a large tool window that are placed beside or over the main
 * window. Start loads the page and CheckReady polls until it can be called. Calls made earlier
 * return false and are not queued, so SyncState sends the map state again at each showing.
 * Callbacks from the page change that state or, as signals, ask for the other window size. Key
 * presses go to onKey instead of the page.
 */
#include "ui/maps/map_dlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "maps/map_page.h"
#include "skin/skin_button.h"
#include "skin/skin_image.h"
#include "skin/skin_window.h"

namespace nv {

namespace {

constexpr int kFirstReadyCheckMs = 500;
constexpr int kNextReadyCheckMs = 1000;
constexpr int kDeleteFilesMs = 4000;

}  // namespace

CMapDlg::CMapDlg(QWidget* mainWindow, const QString& workFolder, MapState* state, int background,
                 const QRect& browserRect)
    // A top-level window without a parent: as a child window of the main window, its browser
    // would make the main window draw through OpenGL as a whole, and on an X server without a
    // compositor every picture of the main window's video would then wipe the map (black).
    : QDialog(nullptr, Qt::Tool | Qt::FramelessWindowHint),
      state_(state),
      mainWindow_(mainWindow),
      workFolder_(workFolder),
      browserRect_(browserRect) {
    background_ = LoadSkinImage(background);
    browser_ = new CExplorer1(this);
    // Zero size keeps the unfinished page out of sight; CheckReady gives the browser its real
    // rectangle.
    browser_->setGeometry(browserRect_.x(), browserRect_.y(), 0, 0);
    connect(browser_, &CExplorer1::mapCallback, this, &CMapDlg::OnCallback);
    // Single-shot, because CheckReady starts it again itself as long as the page is not ready.
    readyTimer.setSingleShot(true);
    connect(&readyTimer, &QTimer::timeout, this, &CMapDlg::CheckReady);
    // Keys are read before the browser sees them.
    qApp->installEventFilter(this);
    KeepAboveOwner(this, mainWindow);
}

void CMapDlg::Start() {
    QString folder = workFolder_;
    // Adds the slash only when it is missing, so both spellings of the folder give the same path.
    if (!folder.endsWith(u'/')) folder += u'/';
    browser_->Navigate(folder + QLatin1String(kMapPageFile));
    browser_->setGeometry(browserRect_.x(), browserRect_.y(), 0, 0);
    readyTimer.start(kFirstReadyCheckMs);
}

void CMapDlg::CheckReady() {
    readyTimer.stop();
    const int state = browser_->ReadyState();
    // Only 3 and 4 count as ready; any other state is looked at again a second later.
    if (state != 3 && state != 4) {
        // A load still under way is left to finish: refreshing it would start it over, and a
        // slow start would never get to the end.
        if (!browser_->loading()) browser_->Refresh();
        readyTimer.start(kNextReadyCheckMs);
        return;
    }
    // Must be set before SetMarker, since EnsureDocument refuses every call until then.
    ready_ = true;
    browser_->setGeometry(browserRect_);
    // The marker stays hidden until a folder is loaded.
    SetMarker("0");
    // Shown before its page was ready: the calls of the showing were skipped.
    if (isVisible()) SyncState();
    PageReady();
    emit pageBecameReady();
}

// Binds the page on first use after it is ready; later calls find the document and return at once.
bool CMapDlg::EnsureDocument() {
    if (page_.HasDocument()) return true;
    if (!ready_) return false;
    return page_.SetDocument(browser_->page());
}

bool CMapDlg::Call(const std::string& name, const std::vector<std::string>& arguments) {
    if (!EnsureDocument()) return false;
    return page_.Call(name, arguments);
}

bool CMapDlg::ShowPosition(double latitude, double longitude) {
    // A position that fails the check is not sent, so the page keeps the last one.
    if (!IsMapPosition(latitude, longitude)) return false;
    return Call("moveMap", {FormatCoordinate(latitude), FormatCoordinate(longitude)});
}

bool CMapDlg::CenterOn(const std::string& latitude, const std::string& longitude) {
    return Call("centerMap", {latitude, longitude});
}

bool CMapDlg::SetMarker(const std::string& on) {
    return Call("setMarker", {on});
}

bool CMapDlg::ClearPosition(bool say) {
    return Call("clearPosition", {say ? "1" : "0"});
}

bool CMapDlg::SetTrack(const std::vector<TrackPoint>& points) {
    return Call("setTrack", {TrackText(points)});
}

// Return values are ignored: before the page is ready these calls do nothing, and CheckReady
// repeats them for a visible window.
void CMapDlg::SyncState() {
    Call("changeZoom", {state_->googleZoom, state_->daumLevel});
    Call("changeMapScroll", {state_->mapScroll});
    Call("changeMapStyle", {state_->mapStyle});
    Call("changeMapMode", {state_->mapMode});
    Call("setMarker", {state_->mapMarker});
}

// The page answers asynchronously, so this is meant to be polled: each call returns the last
// answer and may ask anew. An answer counts only for the call count at which it was asked. Asked
// at 7 and answered true, it gives true while the count is 7, but false once it is 8, until a new
// answer comes.
bool CMapDlg::Settled() {
    if (!ready_) return false;
    const int at = page_.callCount();
    // One question at a time; the flag is cleared when the answer arrives.
    if (!asking_) {
        asking_ = true;
        // The window may be gone by the time the page answers; the guarded pointer is then null.
        QPointer<CMapDlg> self(this);
        browser_->page()->runJavaScript(
            QStringLiteral("typeof mapSettled === 'function' ? !!mapSettled() : true"),
            [self, at](const QVariant& answer) {
                if (!self) return;
                self->asking_ = false;
                self->settled_ = answer.toBool();
                self->answeredAt_ = at;
            });
    }
    return settled_ && answeredAt_ == at;
}

void CMapDlg::OnCallback(const MapCallback& cb) {
    switch (cb.kind) {
        case MapCallbackKind::kSmallMap:
        case MapCallbackKind::kLargeMap:
            SizeCallback(cb.kind);
            break;
        default:
            // stateChanged is emitted only when the callback was applied, as ApplyMapCallback's
            // result tells.
            if (state_ && ApplyMapCallback(cb, *state_)) emit stateChanged();
            break;
    }
}

void CMapDlg::paintEvent(QPaintEvent*) {
    PaintSkinBackground(this, background_);
}

QRect CMapDlg::MainFrame() const {
    if (mainFrame) return mainFrame();
    return QRect(MainTopLeft(), QSize(0, 0));
}

// The rectangle is null when no screen is found; the large map then keeps to the left side.
QRect CMapDlg::ScreenArea() const {
    if (screenArea) return screenArea();
    const QWidget* main = mainWindow_;
    QScreen* s = main ? main->screen() : screen();
    return s ? s->availableGeometry() : QRect();
}

bool CMapDlg::eventFilter(QObject* watched, QEvent* event) {
    // Accepting ShortcutOverride keeps Qt's shortcuts from taking the key, which then arrives as
    // an ordinary KeyPress. onKey runs only for the latter, so a key is not handled twice.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
        return QDialog::eventFilter(watched, event);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) {
        // The browser's input widget is not always a QWidget: its window tells.
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || window != windowHandle()) return false;
    }
    if (event->type() == QEvent::KeyPress && onKey) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Holding Space would otherwise call onKey over and over; other keys may repeat.
        if (!key->isAutoRepeat() || key->key() != Qt::Key_Space) onKey(key->key());
    }
    // Swallowed even when onKey is not set, so the page never acts on the key.
    event->accept();
    return true;
}

// ---- Small map

CSmallMapDlg::CSmallMapDlg(QWidget* mainWindow, const QString& workFolder, MapState* state)
    : CMapDlg(mainWindow, workFolder, state, kBackground, QRect(3, 3, 300 - 6, 150 - 6)),
      workFolder_(workFolder) {
    setObjectName(QStringLiteral("smallMap"));
    resize(300, 150);
    // PageReady starts this timer, so the map files are deleted once, four seconds after the page
    // has become ready.
    deleteFilesTimer.setSingleShot(true);
    deleteFilesTimer.setInterval(kDeleteFilesMs);
    connect(&deleteFilesTimer, &QTimer::timeout, this,
            [this] { DeleteMapFiles(workFolder_.toStdString()); });
}

// With the main window at (100, 50) the map goes to (110, 92).
QRect CSmallMapDlg::PlacementFor(const QPoint& m) {
    return QRect(m.x() + 10, m.y() + 42, 300, 150);
}

// A hidden window needs no move, because showEvent places it afresh.
void CSmallMapDlg::FollowMainWindow() {
    if (isVisible()) setGeometry(PlacementFor(MainTopLeft()));
}

void CSmallMapDlg::SizeCallback(MapCallbackKind kind) {
    if (kind == MapCallbackKind::kLargeMap) emit largeMapRequested();
}

void CSmallMapDlg::PageReady() {
    deleteFilesTimer.start();
}

void CSmallMapDlg::showEvent(QShowEvent* event) {
    setGeometry(PlacementFor(MainTopLeft()));
    QDialog::showEvent(event);
    SyncState();
}

// ---- Large map

CLargeMapDlg::CLargeMapDlg(QWidget* mainWindow, const QString& workFolder, MapState* state)
    : CMapDlg(mainWindow, workFolder, state, kBackground, QRect(3, 41, 500 - 5, 600 - 44)) {
    setObjectName(QStringLiteral("largeMap"));
    resize(500, 600);
    auto make = [this](int id, int n, int p, int h, int d, const QRect& r, const char* name) {
        auto* b = new CxSkinButton(this, id);
        b->SetSkin(n, p, h, d);
        b->setGeometry(r);
        b->setAccessibleName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    close_ = make(kIdClose, 2235, 2236, 2237, 2235, QRect(462, 10, 24, 16), "close");
    dock_ = make(kIdDock, 2213, 2214, 2215, 2213, QRect(16, 6, 52, 25), "map lock");
    // Shares its rectangle with dock_, and only one of the two is shown at a time. Which one it is
    // holds the docked state.
    float_ = make(kIdFloat, 2216, 2217, 2218, 2216, QRect(16, 6, 52, 25), "map unlock");
    dock_->show();
    float_->hide();
    connect(close_, &QAbstractButton::clicked, this, [this] { emit smallMapRequested(); });
    connect(dock_, &QAbstractButton::clicked, this, [this] {
        dock_->hide();
        float_->show();
    });
    connect(float_, &QAbstractButton::clicked, this, [this] {
        dock_->show();
        float_->hide();
        emit moveNotification();
    });
}

CxSkinButton* CLargeMapDlg::button(int id) const {
    switch (id) {
        case kIdClose:
            return close_;
        case kIdDock:
            return dock_;
        case kIdFloat:
            return float_;
        default:
            return nullptr;
    }
}

// Tests the button's own hidden flag, so the answer is right even while the whole window is
// hidden.
bool CLargeMapDlg::docked() const {
    return !dock_->isHidden();
}

QRect CLargeMapDlg::PlacementFor(const QRect& m, const QRect& screen) {
    // With the screen starting at 0, a main window at x 600 puts the map at 99. At x 400 the left
    // side would be -101, so with a width of 800 it goes to 1201.
    const QRect left(m.x() - 500 - 1, m.y(), 500, 600);
    // Off the screen's left edge the window would vanish: the right side instead.
    if (screen.isNull() || left.x() >= screen.x()) return left;
    return QRect(m.x() + m.width() + 1, m.y(), 500, 600);
}

void CLargeMapDlg::FollowMainWindow() {
    if (isVisible() && docked()) setGeometry(PlacementFor(MainFrame(), ScreenArea()));
}

void CLargeMapDlg::SizeCallback(MapCallbackKind kind) {
    if (kind == MapCallbackKind::kSmallMap) emit smallMapRequested();
}

void CLargeMapDlg::showEvent(QShowEvent* event) {
    // Every showing docks the window.
    setGeometry(PlacementFor(MainFrame(), ScreenArea()));
    dock_->show();
    float_->hide();
    QDialog::showEvent(event);
    emit moveNotification();
    SyncState();
    SetLargeOptionsOnce();
}

void CLargeMapDlg::PageReady() {
    if (isVisible()) SetLargeOptionsOnce();
}

void CLargeMapDlg::SetLargeOptionsOnce() {
    // The flag stays false until the document is there, so showing and page readiness may come in
    // either order and the options are still sent once.
    if (largeOptionsSet_ || !EnsureDocument()) return;
    webPage().Call("setLargeMapOptions");
    largeOptionsSet_ = true;
}

// While floating, the window is dragged by any free point of its surface.
void CLargeMapDlg::mousePressEvent(QMouseEvent* event) {
    if (docked() || event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    QWindow* handle = windowHandle();
    // The window system takes over the drag where it can; otherwise the mouse handlers below move
    // the window themselves.
    if (handle && handle->startSystemMove()) return;
    dragging_ = true;
    // Keeps the grabbed point under the cursor: pressed at (510, 220) with the frame at (500,
    // 200), the offset is (10, 20), and a cursor at (530, 250) moves the window to (520, 230).
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CLargeMapDlg::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
    QDialog::mouseMoveEvent(event);
}

void CLargeMapDlg::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}

}  // namespace nv
