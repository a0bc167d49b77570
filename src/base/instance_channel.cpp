#include "base/instance_channel.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "base/app_paths.h"
#include "base/instance_guard.h"

namespace nv {

namespace {

constexpr quint32 kMagic = 0x4E564F31;  // "NVO1"
// Far above any real request: anything longer is not one of ours.
constexpr qint64 kMaxRequestBytes = 64 * 1024;
constexpr int kReadWaitMs = 2000;
const char kAcknowledge = '1';

}  // namespace

QByteArray EncodeOpenRequest(const OpenRequest& r) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << r.target << r.play << qint32(r.start) << r.largeMap;
    QByteArray framed;
    QDataStream frame(&framed, QIODevice::WriteOnly);
    frame << quint32(body.size());
    return framed + body;
}

std::optional<OpenRequest> DecodeOpenRequest(const QByteArray& bytes) {
    if (bytes.size() < 4 || bytes.size() > kMaxRequestBytes) return std::nullopt;
    QDataStream frame(bytes);
    quint32 size = 0;
    frame >> size;
    if (qint64(size) != bytes.size() - 4) return std::nullopt;
    QDataStream in(bytes.mid(4));
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    OpenRequest r;
    qint32 start = -1;
    in >> magic >> r.target >> r.play >> start >> r.largeMap;
    if (in.status() != QDataStream::Ok || magic != kMagic || !in.atEnd()) return std::nullopt;
    r.start = start < 0 ? -1 : start;
    return r;
}

InstanceChannel::InstanceChannel(const std::string& folder, QObject* parent)
    : QObject(parent),
      path_(QString::fromStdString(WithTrailingSlash(folder) + kInstanceGuardName + ".sock")) {}

InstanceChannel::~InstanceChannel() {
    if (server_) server_->close();
}

bool InstanceChannel::Listen() {
    QLocalServer::removeServer(path_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QPointer<QLocalSocket> guarded(socket);
            auto buffer = std::make_shared<QByteArray>();
            // A peer that sends nothing whole is dropped, never waited on.
            QTimer::singleShot(kReadWaitMs, socket, [guarded] {
                if (guarded) guarded->abort();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                if (buffer->size() > kMaxRequestBytes) {
                    socket->abort();
                    return;
                }
                if (buffer->size() < 4) return;
                QDataStream frame(*buffer);
                quint32 size = 0;
                frame >> size;
                if (buffer->size() - 4 < qint64(size)) return;
                const std::optional<OpenRequest> request = DecodeOpenRequest(*buffer);
                if (!request) {
                    socket->abort();
                    return;
                }
                socket->write(&kAcknowledge, 1);
                socket->flush();
                socket->disconnectFromServer();
                emit requested(*request);
            });
        }
    });
    return true;
}

bool InstanceChannel::Send(const std::string& folder, const OpenRequest& request, int timeoutMs) {
    InstanceChannel names(folder);
    QLocalSocket socket;
    QElapsedTimer clock;
    clock.start();
    auto left = [&] { return int(std::max<qint64>(1, timeoutMs - clock.elapsed())); };
    // The running viewer may still be starting itself: try again until the time is up.
    while (true) {
        socket.connectToServer(names.socketPath());
        if (socket.waitForConnected(left())) break;
        socket.abort();
        if (clock.elapsed() >= timeoutMs) return false;
        QThread::msleep(100);
    }
    socket.write(EncodeOpenRequest(request));
    if (!socket.waitForBytesWritten(left())) return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(left())) return false;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAcknowledge;
}

}  // namespace nv
