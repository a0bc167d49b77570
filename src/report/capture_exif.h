#pragma once
// What a captured frame shows, written into its JPEG as EXIF: when the camera took it (the
// recording's start as listed plus the second shown), where and how fast the car was when that
// second has a fix, and which camera it comes from.

#include <QImage>
#include <string>

#include "telemetry/telemetry_model.h"

namespace nv {

struct CaptureFacts {
    // The camera's clock at the picture; hasTime false when the recording's start is unknown.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool hasTime = false;
    bool hasFix = false;
    double latitude = 0, longitude = 0;  // decimal degrees, south and west negative
    double speedKmh = 0;
    std::string camera;  // "front", "rear", "channel 3"
};

// The camera that a capture's picture comes from: camera 1 is the front; camera 2 the rear, or
// the channel the second-camera window shows (secondChannel from 1) when there are more.
std::string CaptureCameraName(int camera, int secondChannel);

// The facts of second `second` of a recording listed as starting at recId (YYMMDDhhmmss).
CaptureFacts CaptureFactsAt(const Telemetry& telemetry, double recId, int second,
                            const std::string& camera);

// The APP1 segment (marker, length, "Exif" and a big-endian TIFF structure): IFD0 with the
// description, an EXIF IFD with DateTimeOriginal when the time is known, and a GPS IFD only with
// a fix (latitude, longitude with their N/S and E/W, speed in km/h).
std::string ExifSegment(const CaptureFacts& facts);

// The picture as JPEG (Qt's encoder with its default settings) with the EXIF segment right
// after the start-of-image marker. Empty when the picture cannot be encoded.
std::string JpegWithExif(const QImage& picture, const CaptureFacts& facts);

// Writes it through a temporary file and a rename.
bool SaveCaptureJpeg(const std::string& path, const QImage& picture, const CaptureFacts& facts,
                     std::string* error = nullptr);

}  // namespace nv
