#pragma once
// The skin pictures carried in the program, addressed by number, with their sizes. The artwork
// program draws exactly these; the loader and the tests check against them.

#include <span>

namespace nv {

// The clip export and evidence package windows, drawn to their backgrounds' size.
inline constexpr int kExportWindowWidth = 520;
inline constexpr int kExportWindowHeight = 322;
inline constexpr int kEvidenceWindowWidth = 520;
inline constexpr int kEvidenceWindowHeight = 282;

struct SkinPictureSize {
    int number;
    int width;
    int height;
};

inline constexpr SkinPictureSize kSkinPictures[] = {
    // Backgrounds, strips and channels.
    {2001, 1024, 600},
    {2002, 117, 39},
    {2003, 32, 14},
    {2004, 10, 56},
    {2005, 10, 56},
    {2006, 300, 150},
    {2007, 500, 600},
    {2008, 364, 150},
    {2009, 340, 340},
    {2010, 128, 20},
    {2019, 128, 20},
    {2020, 128, 20},
    // Top bar: folder, map, capture, settings (disabled, normal, pressed, hover).
    {2011, 52, 25},
    {2012, 52, 25},
    {2013, 52, 25},
    {2014, 52, 25},
    {2015, 52, 25},
    {2016, 52, 25},
    {2017, 52, 25},
    {2018, 52, 25},
    {2021, 52, 25},
    {2022, 52, 25},
    {2023, 52, 25},
    {2024, 52, 25},
    {2025, 52, 25},
    {2026, 52, 25},
    {2027, 52, 25},
    {2028, 52, 25},
    // Minimise (four), close (normal, pressed, hover).
    {2031, 24, 16},
    {2032, 24, 16},
    {2033, 24, 16},
    {2034, 24, 16},
    {2036, 24, 16},
    {2037, 24, 16},
    {2038, 24, 16},
    // Transport: previous file, previous bookmark, 5 s back.
    {2041, 23, 16},
    {2042, 23, 16},
    {2043, 23, 16},
    {2044, 23, 16},
    {2045, 23, 16},
    {2046, 23, 16},
    {2047, 23, 16},
    {2048, 23, 16},
    {2051, 23, 16},
    {2052, 23, 16},
    {2053, 23, 16},
    {2054, 23, 16},
    // Print.
    {2063, 52, 25},
    {2064, 52, 25},
    {2065, 52, 25},
    {2066, 52, 25},
    // Play, pause, 5 s forward, next bookmark, next file.
    {2155, 23, 16},
    {2156, 23, 16},
    {2157, 23, 16},
    {2158, 23, 16},
    {2161, 23, 16},
    {2162, 23, 16},
    {2163, 23, 16},
    {2164, 23, 16},
    {2165, 23, 16},
    {2166, 23, 16},
    {2167, 23, 16},
    {2168, 23, 16},
    {2171, 23, 16},
    {2172, 23, 16},
    {2173, 23, 16},
    {2174, 23, 16},
    {2175, 23, 16},
    {2176, 23, 16},
    {2177, 23, 16},
    {2178, 23, 16},
    // Sound on (four) and the muted cross mark.
    {2181, 23, 16},
    {2182, 23, 16},
    {2183, 23, 16},
    {2184, 23, 16},
    {2186, 23, 16},
    // Memo.
    {2191, 24, 22},
    {2192, 24, 22},
    {2193, 24, 22},
    {2194, 24, 22},
    // Graph pins: normal, pressed, mask (marked, then unmarked).
    {2195, 13, 44},
    {2196, 13, 44},
    {2197, 13, 44},
    {2204, 13, 44},
    {2205, 13, 44},
    {2206, 13, 44},
    // Kind filters: ticked and unticked (normal, pressed, hover each).
    {2198, 54, 23},
    {2199, 54, 23},
    {2200, 54, 23},
    {2201, 54, 23},
    {2202, 54, 23},
    {2203, 54, 23},
    {2219, 54, 23},
    {2220, 54, 23},
    {2221, 54, 23},
    {2222, 54, 23},
    {2223, 54, 23},
    {2224, 54, 23},
    // Lock and unlock.
    {2213, 52, 25},
    {2214, 52, 25},
    {2215, 52, 25},
    {2216, 52, 25},
    {2217, 52, 25},
    {2218, 52, 25},
    // Message icons: car, alarm clock, warning, question.
    {2227, 56, 46},
    {2228, 56, 46},
    {2229, 56, 46},
    {2230, 56, 46},
    // Shared text button.
    {2231, 60, 22},
    {2232, 60, 22},
    {2233, 60, 22},
    // Window-size buttons: zoom (four), expand (three).
    {2234, 24, 16},
    {2235, 24, 16},
    {2236, 24, 16},
    {2237, 24, 16},
    {2287, 24, 16},
    {2288, 24, 16},
    {2289, 24, 16},
    // List order down and up, slower, speed label, faster.
    {2238, 24, 22},
    {2239, 24, 22},
    {2240, 24, 22},
    {2241, 24, 22},
    {2242, 24, 22},
    {2243, 24, 22},
    {2244, 24, 22},
    {2245, 24, 22},
    // The list's trips toggle: trips, recordings.
    {2480, 24, 22},
    {2481, 24, 22},
    {2482, 24, 22},
    {2483, 24, 22},
    {2484, 24, 22},
    {2485, 24, 22},
    {2486, 24, 22},
    {2487, 24, 22},
    {2246, 23, 16},
    {2247, 23, 16},
    {2248, 23, 16},
    {2249, 23, 16},
    {2250, 30, 16},
    {2251, 30, 16},
    {2252, 30, 16},
    {2253, 30, 16},
    {2254, 23, 16},
    {2255, 23, 16},
    {2256, 23, 16},
    {2257, 23, 16},
    // Not used by any window, kept at their sizes.
    {2258, 746, 396},
    {2259, 10, 2},
    // Option button: selected, normal, pressed, hover.
    {2260, 60, 20},
    {2261, 60, 20},
    {2262, 60, 20},
    {2263, 60, 20},
    // Small folder button.
    {2264, 32, 25},
    {2265, 32, 25},
    {2266, 32, 25},
    // Full screen (four), information (three).
    {2267, 52, 25},
    {2268, 52, 25},
    {2269, 52, 25},
    {2270, 52, 25},
    {2271, 52, 25},
    {2272, 52, 25},
    {2273, 52, 25},
    // About window, its link face, the progress box.
    {2274, 364, 148},
    {2275, 270, 20},
    {2276, 364, 121},
    // Time-set button: on faces, off faces.
    {2277, 54, 23},
    {2278, 54, 23},
    {2279, 54, 23},
    {2280, 54, 23},
    {2281, 54, 23},
    {2282, 54, 23},
    // Title plate above the video.
    {2283, 228, 22},
    // Second-camera window backgrounds and title face.
    {2284, 224, 186},
    {2285, 664, 537},
    {2286, 104, 18},
    // Configuration window channel and background.
    {2290, 10, 56},
    {2291, 746, 354},
    // Top bar: the clip's in point, out point and export, the evidence package (disabled,
    // normal, pressed, hover).
    {2490, 52, 25},
    {2491, 52, 25},
    {2492, 52, 25},
    {2493, 52, 25},
    {2494, 52, 25},
    {2495, 52, 25},
    {2496, 52, 25},
    {2497, 52, 25},
    {2498, 52, 25},
    {2499, 52, 25},
    {2500, 52, 25},
    {2501, 52, 25},
    {2502, 52, 25},
    {2503, 52, 25},
    {2504, 52, 25},
    {2505, 52, 25},
    // The export and evidence windows: backgrounds, options, check boxes (ticked, not).
    {2506, kExportWindowWidth, kExportWindowHeight},
    {2507, kEvidenceWindowWidth, kEvidenceWindowHeight},
    {2510, 130, 20},
    {2511, 130, 20},
    {2512, 130, 20},
    {2513, 130, 20},
    {2514, 130, 20},
    {2515, 130, 20},
    {2516, 130, 20},
    {2517, 130, 20},
    {2518, 130, 20},
    {2519, 130, 20},
};

// Speed gauge: 88 needle pictures (even numbers) with their masks (odd numbers).
inline constexpr int kGaugeFirstPicture = 2300;
inline constexpr int kGaugeImages = 88;
inline constexpr int kGaugeWidth = 135;
inline constexpr int kGaugeHeight = 112;

inline constexpr bool IsGaugePicture(int number) {
    return number >= kGaugeFirstPicture && number < kGaugeFirstPicture + 2 * kGaugeImages;
}

// Size of a picture number; {number, 0, 0} when the number is not carried.
inline constexpr SkinPictureSize SkinPictureSizeOf(int number) {
    if (IsGaugePicture(number)) return {number, kGaugeWidth, kGaugeHeight};
    for (const SkinPictureSize& p : kSkinPictures) {
        if (p.number == number) return p;
    }
    return {number, 0, 0};
}

// The dial of the gauge: the speed a needle image shows. Image 0 rests at 0 km/h; image k
// (k >= 1) covers 2.5 (k + 1) up to 2.5 (k + 2) km/h and points at the lower end.
inline constexpr double GaugeImageSpeed(int image) {
    return image <= 0 ? 0.0 : 2.5 * (image + 1);
}

// The dial drawn under the needles, in the gauge rectangle's coordinates: 0 km/h at the lower
// left, 220 km/h at the lower right, clockwise over three quarters of a turn.
inline constexpr double kGaugePivotX = 67.5;
inline constexpr double kGaugePivotY = 55.0;
inline constexpr double kGaugeDialRadius = 50.0;
inline constexpr double kGaugeStartDegrees = 225.0;  // counter-clockwise from the right, y up
inline constexpr double kGaugeSweepDegrees = 270.0;
inline constexpr double kGaugeMaxKmh = 220.0;

inline constexpr double GaugeAngleDegrees(double kmh) {
    return kGaugeStartDegrees - (kmh / kGaugeMaxKmh) * kGaugeSweepDegrees;
}

// The numbers of the scale stand this far from the pivot, on the angle of their speed.
inline constexpr double kGaugeNumberRadius = kGaugeDialRadius - 16;
// At rest (image 0) the needle lies on its stop below the scale, clear of the "0" it would
// otherwise cover.
inline constexpr double kGaugeRestDegrees = kGaugeStartDegrees + 15.0;

// Where needle image k points.
inline constexpr double GaugeImageAngleDegrees(int image) {
    return image <= 0 ? kGaugeRestDegrees : GaugeAngleDegrees(GaugeImageSpeed(image));
}

}  // namespace nv
