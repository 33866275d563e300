// sky.cpp — single scattering in a spherical atmosphere (Rayleigh, Mie haze, ozone) tabulated by
// elevation and angle from the sun, soft clouds on a layer lit through towards the low sun, and
// the faces painted from them with a dither before they are rounded to 8 bits.
#include "media/generator/sky.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/generator/noise.h"
#include "platform/little_endian.h"

namespace world {
namespace {

using content::Color;

constexpr float kPi = 3.14159265f;
constexpr float kDegrees = 0.017453292f;
constexpr double kEarth = 6360e3, kTop = 6420e3, kEye = 300;   // metres

struct Rgb {
  double r = 0, g = 0, b = 0;
};
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb times(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb expOf(Rgb a) { return {std::exp(-a.r), std::exp(-a.g), std::exp(-a.b)}; }

const Rgb kRayleigh{5.802e-6, 13.558e-6, 33.1e-6};
const Rgb kOzone{0.650e-6, 1.881e-6, 0.085e-6};
constexpr double kMieScatter = 3.996e-6 * 1.9, kMieExtinct = 4.40e-6 * 1.9;   // a hazy evening
constexpr double kMieG = 0.78;

struct Density {
  double rayleigh, mie, ozone;
};

Density densityAt(double altitude) {
  return {std::exp(-altitude / 8000), std::exp(-altitude / 1200),
          std::max(0.0, 1 - std::fabs(altitude - 25000) / 15000)};
}

Rgb extinction(const Density& d) {
  return kRayleigh * d.rayleigh + Rgb{kMieExtinct, kMieExtinct, kMieExtinct} * d.mie + kOzone * d.ozone;
}

// Distance along a ray from a point at radius `r` with direction cosine `mu` (to the local up) to
// the sphere of radius `radius`; negative when it is not met ahead.
double toSphere(double r, double mu, double radius) {
  double b = r * mu, c = r * r - radius * radius, disc = b * b - c;
  if (disc < 0) return -1;
  double s = std::sqrt(disc);
  return -b - s > 0 ? -b - s : -b + s;
}

// Optical depth from altitude `altitude` along a direction of cosine `mu` to the top; huge when the
// ray meets the ground.
Rgb depthToTop(double altitude, double mu) {
  double r = kEarth + altitude;
  if (toSphere(r, mu, kEarth) > 0 && mu < 0) return {1e9, 1e9, 1e9};
  double length = toSphere(r, mu, kTop);
  constexpr int kSteps = 12;
  Rgb sum;
  for (int i = 0; i < kSteps; ++i) {
    double t = (i + 0.5) * length / kSteps;
    double h = std::sqrt(r * r + t * t + 2 * r * t * mu) - kEarth;
    sum = sum + extinction(densityAt(h)) * (length / kSteps);
  }
  return sum;
}

// Scattered light (sun intensity 1) arriving at the eye from a direction `elevation` above the
// horizon and `azimuth` away from the sun's azimuth (radians).
Rgb scatter(double elevation, double azimuth) {
  const double sunE = sunElevationDegrees * kDegrees;
  // Frame of the eye: up is y, the view turns from x towards z.
  double vx = std::cos(elevation), vy = std::sin(elevation);
  double sx = std::cos(sunE) * std::cos(azimuth), sy = std::sin(sunE);
  double cosGamma = vx * sx + vy * sy;
  double r = kEarth + kEye, length = toSphere(r, vy, kTop);
  double phaseR = 3.0 / (16 * kPi) * (1 + cosGamma * cosGamma);
  double g2 = kMieG * kMieG;
  double phaseM = 3.0 / (8 * kPi) * (1 - g2) * (1 + cosGamma * cosGamma) /
                  ((2 + g2) * std::pow(1 + g2 - 2 * kMieG * cosGamma, 1.5));
  constexpr int kSteps = 32;
  Rgb sum, viewDepth;
  for (int i = 0; i < kSteps; ++i) {
    // Samples crowd near the eye where the air is dense.
    double a = double(i) / kSteps, b = double(i + 1) / kSteps;
    double t0 = length * a * a, t1 = length * b * b, t = 0.5 * (t0 + t1), dt = t1 - t0;
    double px = t * vx, py = r + t * vy, pr = std::sqrt(px * px + py * py);
    Density d = densityAt(pr - kEarth);
    viewDepth = viewDepth + extinction(d) * (dt * 0.5);
    double sunMu = (px * sx + py * sy) / pr;
    Rgb light = expOf(viewDepth + depthToTop(pr - kEarth, std::clamp(sunMu, -1.0, 1.0)));
    Rgb local = kRayleigh * (d.rayleigh * phaseR) + Rgb{kMieScatter, kMieScatter, kMieScatter} * (d.mie * phaseM);
    sum = sum + times(light, local) * dt;
    viewDepth = viewDepth + extinction(d) * (dt * 0.5);
  }
  return sum;
}

// Radiance table over elevation 0 … 90° and angle 0 … 180° from the sun's azimuth.
class SkyTable {
 public:
  static constexpr int kElevations = 181, kAzimuths = 181;
  SkyTable() : values_(size_t(kElevations) * kAzimuths) {
    const double sunE = sunElevationDegrees * kDegrees;
    for (int e = 0; e < kElevations; ++e)
      for (int a = 0; a < kAzimuths; ++a) values_[size_t(e) * kAzimuths + a] = scatter(0.5 * e * kDegrees, a * kDegrees);
    sunColour_ = expOf(depthToTop(kEye, std::sin(sunE)));
  }
  Rgb at(double elevationDeg, double azimuthDeg) const {
    double e = std::clamp(elevationDeg * 2, 0.0, kElevations - 1.0), a = std::clamp(azimuthDeg, 0.0, kAzimuths - 1.0);
    int ei = std::min(int(e), kElevations - 2), ai = std::min(int(a), kAzimuths - 2);
    double fe = e - ei, fa = a - ai;
    auto v = [&](int de, int da) { return values_[size_t(ei + de) * kAzimuths + ai + da]; };
    return (v(0, 0) * (1 - fa) + v(0, 1) * fa) * (1 - fe) + (v(1, 0) * (1 - fa) + v(1, 1) * fa) * fe;
  }
  Rgb sunColour() const { return sunColour_; }

 private:
  std::vector<Rgb> values_;
  Rgb sunColour_;
};

const SkyTable& table() {
  static const SkyTable t;
  return t;
}

constexpr double kExposure = 17.0;

// Exposure, a warm grade of the evening light (film-like: reds lifted, blues held back a little)
// and the display curve.
Color toneMap(Rgb l) {
  auto map = [](double v, double grade) {
    double linear = 1 - std::exp(-kExposure * v * grade);
    return float(linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055);
  };
  Color c{map(l.r, 1.22), map(l.g, 1.04), map(l.b, 0.88)};
  // A little more colour than the plain curve leaves: deep blue overhead, gold towards the sun.
  float grey = 0.3f * c.r + 0.55f * c.g + 0.15f * c.b;
  constexpr float kSaturation = 1.35f;
  return {std::max(0.0f, grey + (c.r - grey) * kSaturation), std::max(0.0f, grey + (c.g - grey) * kSaturation),
          std::max(0.0f, grey + (c.b - grey) * kSaturation)};
}

float cloudDensity(float x, float z) {
  const uint32_t seed = content::kContentSeed ^ 0xC10D;
  float wx = content::fbm(x * 0.8f, z * 0.8f, 3, 0.5f, seed + 1), wz = content::fbm(x * 0.8f + 4.1f, z * 0.8f, 3, 0.5f, seed + 2);
  float n = content::fbm(x + 1.6f * wx, z + 1.6f * wz, 5, 0.52f, seed + 3);
  return content::smoothstep(0.50f, 0.78f, n);
}

}  // namespace

std::string skyFaceName(int face) {
  static const char* const kSuffix[kSkyFaces] = {"bk", "ft", "rt", "lf", "up", "dn"};
  return std::string("evening_") + kSuffix[face] + ".jpg";
}

std::string skyFacePath(int face) { return "Texture/SkyBox/" + skyFaceName(face); }

Vec3 skyFaceDirection(int face, float u, float v) {
  // Box points at the picture's (lo, lo), (hi, lo) and (lo, hi) texture coordinates, per face.
  static const float kCorners[kSkyFaces][3][3] = {
      {{1000, 750, 1000}, {-1000, 750, 1000}, {1000, -750, 1000}},
      {{-1000, 750, -1000}, {1000, 750, -1000}, {-1000, -750, -1000}},
      {{-1000, 750, 1000}, {-1000, 750, -1000}, {-1000, -750, 1000}},
      {{1000, 750, -1000}, {1000, 750, 1000}, {1000, -750, -1000}},
      {{-1000, 750, -1000}, {-1000, 750, 1000}, {1000, 750, -1000}},
      {{-1000, -750, 1000}, {1000, -750, 1000}, {-1000, -750, -1000}},
  };
  constexpr float kLo = 0.0025f, kHi = 0.9975f;
  float s = (u - kLo) / (kHi - kLo), t = (v - kLo) / (kHi - kLo);
  const float(*c)[3] = kCorners[face];
  return {c[0][0] + (c[1][0] - c[0][0]) * s + (c[2][0] - c[0][0]) * t,
          c[0][1] + (c[1][1] - c[0][1]) * s + (c[2][1] - c[0][1]) * t,
          c[0][2] + (c[1][2] - c[0][2]) * s + (c[2][2] - c[0][2]) * t};
}

Color skyColour(Vec3 direction) {
  Vec3 d = normalize(direction);
  const SkyTable& sky = table();
  float elevation = std::asin(std::clamp(d.y, -1.0f, 1.0f)) / kDegrees;
  float azimuth = std::atan2(d.z, d.x) / kDegrees;
  float fromSun = std::fabs(azimuth - sunAzimuthDegrees);
  while (fromSun > 360) fromSun -= 360;
  if (fromSun > 180) fromSun = 360 - fromSun;
  Rgb radiance = sky.at(std::max(elevation, 0.0f), fromSun);
  Color air = toneMap(radiance);
  if (elevation < 0) {
    // Below the horizon: distant haze darkening towards a dim land colour.
    // The colour below settles to one value well before the nadir, where every azimuth meets.
    float k = content::smoothstep(0.0f, 35.0f, -elevation);
    return content::mix(air, Color{0.36f, 0.36f, 0.31f}, k);
  }
  if (d.y < 0.015f) return air;

  // A cloud layer 1.5 km up; positions in kilometres.
  constexpr float kCloudHeight = 1.5f;
  float x = d.x / d.y * kCloudHeight, z = d.z / d.y * kCloudHeight;
  float distance = std::sqrt(x * x + z * z + kCloudHeight * kCloudHeight);
  float density = cloudDensity(x * 0.35f, z * 0.35f);
  if (density <= 0) return air;
  Vec3 sun = sunDirection();
  float toward = 0;
  for (int i = 1; i <= 3; ++i) toward += cloudDensity((x + sun.x * 0.35f * i) * 0.35f, (z + sun.z * 0.35f * i) * 0.35f);
  float lightThrough = std::exp(-0.8f * toward - 0.4f * density);
  float cosGamma = d.x * sun.x + d.y * sun.y + d.z * sun.z;
  float g = 0.7f, phase = (1 - g * g) / std::pow(1 + g * g - 2 * g * cosGamma, 1.5f);
  Rgb sunLight = sky.sunColour();
  Color warm = toneMap(sunLight * (0.05 + 0.05 * phase));
  Color ambient = toneMap(sky.at(70, 120) * 2.6);
  Color cloud = content::mix(ambient * 1.1f, warm, lightThrough);
  // Far clouds sink into the haze; thin edges let the sky through.
  float haze = 1 - std::exp(-distance / 11.0f);
  cloud = content::mix(cloud, air, haze * 0.85f);
  float alpha = density * content::smoothstep(0.015f, 0.06f, d.y);
  return content::mix(air, cloud, alpha * 0.9f);
}

content::Image paintSkyFace(int face, int size) {
  content::Image image(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) image.set(x, y, skyColour(skyFaceDirection(face, (x + 0.5f) / size, (y + 0.5f) / size)));
  return image;
}

std::vector<uint8_t> encodeSkyBoxFile() {
  std::vector<uint8_t> b;
  put32(b, 1);
  for (int face = 0; face < kSkyFaces; ++face) {
    std::string path = skyFacePath(face);
    b.insert(b.end(), path.begin(), path.end());
    b.push_back(0);
  }
  return b;
}

}  // namespace world
