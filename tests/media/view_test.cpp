// CVstVideoView paints the engine's picture stretched over the whole view and nothing else.

#include <QApplication>
#include <QtTest>

#include "ui/video/vst_video_view.h"

class VideoViewTest : public QObject {
    Q_OBJECT
  private slots:
    void paintsThePictureStretched() {
        nv::CVstVideoView view("Video window 1");
        view.resize(200, 100);
        view.show();
        QCOMPARE(view.VideoSize(), QSize(200, 100));
        QVERIFY(view.VideoVisible());
        // Before any picture the view is black.
        QCOMPARE(view.grab().toImage().pixelColor(100, 50), QColor(Qt::black));

        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(QColor(10, 200, 30));
        for (int y = 0; y < 10; ++y) picture.setPixelColor(0, y, QColor(250, 250, 250));
        view.PresentFrame(picture);  // from any thread; painted on the next update
        QCoreApplication::processEvents();
        const QImage shown = view.grab().toImage();
        QCOMPARE(shown.pixelColor(100, 50), QColor(10, 200, 30));
        QCOMPARE(shown.pixelColor(199, 99), QColor(10, 200, 30));
        QCOMPARE(shown.pixelColor(3, 50), QColor(250, 250, 250));  // the first column, 10x wide
        QCOMPARE(view.objectName(), QString("Video window 1"));
    }
    void hiddenViewSaysSo() {
        nv::CVstVideoView view("Video window 2");
        QVERIFY(!view.VideoVisible());
    }
};

QTEST_MAIN(VideoViewTest)
#include "view_test.moc"
