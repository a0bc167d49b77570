#pragma once
// What a second start of the viewer hands to the one already running: the folder or file it was
// given and the options that go with it, over a local socket in the user's private work folder
// (mode 0700, so only the user reaches it). The running viewer opens them as its own command line
// would and comes to the front.

#include <QObject>
#include <QString>
#include <optional>
#include <string>

class QLocalServer;

namespace nv {

struct OpenRequest {
    QString target;  // an absolute folder or file; empty: only come to the front
    QString play;    // --play BASENAME
    int start = -1;  // --start SECONDS; -1: none
    bool largeMap = false;
    bool operator==(const OpenRequest&) const = default;
};

QByteArray EncodeOpenRequest(const OpenRequest& request);
// Nothing for bytes that are not a whole request of this version.
std::optional<OpenRequest> DecodeOpenRequest(const QByteArray& bytes);

class InstanceChannel : public QObject {
    Q_OBJECT
  public:
    // folder: the private work folder that holds the instance guard.
    explicit InstanceChannel(const std::string& folder, QObject* parent = nullptr);
    ~InstanceChannel() override;
    const QString& socketPath() const { return path_; }

    // Listens for later starts; called by the holder of the instance guard, so a socket left by
    // a viewer that died is replaced.
    bool Listen();
    // From a second start: hands the request over and waits until the running viewer has read
    // it. False when no viewer answered within the time.
    static bool Send(const std::string& folder, const OpenRequest& request, int timeoutMs = 3000);

  signals:
    void requested(const nv::OpenRequest& request);

  private:
    QString path_;
    QLocalServer* server_ = nullptr;
};

}  // namespace nv
