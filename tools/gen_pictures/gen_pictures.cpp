// Paints the game's UI pictures (medals, level tiles, buttons, icons, HUD marks) as PNGs,
// and the application icon for the desktop at any size.
//   gen_pictures OUTPUT_DIR
//   gen_pictures --app-icon SIZE FILE
// Shapes are signed distance functions in pixel units; coverage comes from the distance, so
// every edge is anti-aliased without supersampling.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

// A point or offset in pixels, with y growing downwards as in the rows of the picture.
struct V2 {
  float x = 0, y = 0;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float Len(V2 a) { return std::sqrt(Dot(a, a)); }

// Used in two ways: a Paint returns colour not yet multiplied by alpha, while the pixels of a
// Canvas hold it multiplied.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};
Rgba Lerp(Rgba a, Rgba b, float t) {
  // Clamping makes a gradient keep its end colours beyond its range.
  t = std::clamp(t, 0.f, 1.f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Takes 0xRRGGBB and ignores higher bits: 0xC8323C gives 200/255, 50/255 and 60/255, about 0.78,
// 0.20 and 0.24.
Rgba Hex(unsigned rgb, float a = 1.f) {
  return {float((rgb >> 16) & 255) / 255.f, float((rgb >> 8) & 255) / 255.f, float(rgb & 255) / 255.f, a};
}

using Sdf = std::function<float(V2)>;
using Paint = std::function<Rgba(V2)>;

// ---- shapes (negative inside)
Sdf Circle(V2 c, float r) {
  // Captured by value, here and in the other shapes, so a returned shape owns all it needs and can
  // outlive the arguments it was built from.
  return [=](V2 p) { return Len(p - c) - r; };
}
// The rounding is cut from within the given half size, so the shape does not grow. With centre
// (64, 40), half (34, 7) and radius 5, the point (98, 40) gives q = (5, -2) and a distance of 5 +
// 0 - 5 = 0, right on the edge.
Sdf RoundRect(V2 c, V2 half, float radius) {
  return [=](V2 p) {
    V2 q{std::fabs(p.x - c.x) - half.x + radius, std::fabs(p.y - c.y) - half.y + radius};
    V2 m{std::max(q.x, 0.f), std::max(q.y, 0.f)};
    // At most one of the first two terms is non-zero: the length counts beyond the inner rectangle
    // that is left by the radius, the min term within it.
    return Len(m) + std::min(std::max(q.x, q.y), 0.f) - radius;
  };
}
Sdf Capsule(V2 a, V2 b, float r) {
  return [=](V2 p) {
    V2 pa = p - a, ba = b - a;
    // h is the nearest place on the segment, from 0 at a to 1 at b; clamping it makes the round
    // ends. The two ends must differ, or this divides zero by zero.
    float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.f, 1.f);
    return Len(pa - ba * h) - r;
  };
}
// Any simple polygon (exact distance, winding-number sign).
Sdf Polygon(std::vector<V2> v, float round = 0.f) {
  // Needs at least one point, and no two neighbouring points may be equal, as each edge's squared
  // length is a divisor. The points may go round either way.
  return [=](V2 p) {
    float d = Dot(p - v[0], p - v[0]);
    float s = 1.f;
    // j trails i and starts at the last point, so the closing edge is covered too.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
      V2 e = v[j] - v[i], w = p - v[i];
      V2 b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.f, 1.f);
      // Squared distances are enough to find the nearest edge; the root is taken once at the end.
      d = std::min(d, Dot(b, b));
      // Counts the edges crossed by a level line from p to one side. One comparison includes
      // equality and the other does not, so a corner at exactly p's height is not counted twice.
      // Each crossing flips the sign, and an odd number means inside.
      bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    // Unlike the radius of RoundRect, round moves the edge outwards, so the polygon grows by that
    // many pixels on every side.
    return s * std::sqrt(d) - round;
  };
}
// An arc of a circle from angle a0 to a1 (radians, y down: clockwise on screen), round caps.
Sdf Arc(V2 c, float radius, float a0, float a1, float thick) {
  // thick is half the width of the stroke. Angles are only raised to reach a0, never lowered, so
  // a0 must not be below -kPi, and a1 may be at most a full turn above it.
  return [=](V2 p) {
    V2 d = p - c;
    float ang = std::atan2(d.y, d.x);
    while (ang < a0) ang += 2 * kPi;
    // In the reload icon, with a0 = -0.35 pi and a1 = 1.35 pi, a point straight above the centre
    // has angle -0.5 pi, is raised to 1.5 pi and so falls in the gap, where the round ends decide
    // the distance.
    if (ang <= a1) return std::fabs(Len(d) - radius) - thick;
    V2 e0 = c + V2{std::cos(a0), std::sin(a0)} * radius, e1 = c + V2{std::cos(a1), std::sin(a1)} * radius;
    return std::min(Len(p - e0), Len(p - e1)) - thick;
  };
}
Sdf Union(Sdf a, Sdf b) {
  return [=](V2 p) { return std::min(a(p), b(p)); };
}
Sdf Subtract(Sdf a, Sdf b) {
  // Negating b turns it inside out, so the larger value is negative only where p is inside a and
  // outside b.
  return [=](V2 p) { return std::max(a(p), -b(p)); };
}
// The band reaches thick to both sides of the outline, so it is twice as wide: the ring picture,
// radius 54 and thick 5, covers radii 49 to 59.
Sdf Shell(Sdf a, float thick) {
  return [=](V2 p) { return std::fabs(a(p)) - thick; };
}
Sdf Offset(Sdf a, V2 by) {
  // Moving the sample point back by the offset moves the shape forward by it.
  return [=](V2 p) { return a(p - by); };
}
// Ten corners, 36 degrees apart, with even ones at the outer radius and odd ones at the inner. The
// default rotation puts the first tip straight up, as y grows downwards.
std::vector<V2> StarPoints(V2 c, float outer, float inner, float rot = -kPi / 2) {
  std::vector<V2> v;
  for (int i = 0; i < 10; ++i) {
    float r = i % 2 ? inner : outer, a = rot + float(i) * kPi / 5;
    v.push_back(c + V2{std::cos(a), std::sin(a)} * r);
  }
  return v;
}

// ---- canvas (premultiplied)
struct Canvas {
  int w, h;
  // Stored row by row, so pixel (x, y) is at y * w + x. All pixels start transparent.
  std::vector<Rgba> px;
  Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_ * h_), Rgba{0, 0, 0, 0}) {}

  // Lays a shape over what is already there, so pictures are painted from back to front. soften is
  // the width in pixels of the fade across the edge and must be above zero.
  void Fill(const Sdf& shape, const Paint& paint, float soften = 1.f) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Samples the middle of the pixel, which is why whole coordinates fall on the borders
        // between pixels.
        V2 p{float(x) + 0.5f, float(y) + 0.5f};
        // Exactly on the edge coverage is half; it reaches 1 at half of soften inside and 0 at the
        // same distance outside. With soften 1, a distance of 0.25 gives 0.25.
        float cov = std::clamp(0.5f - shape(p) / soften, 0.f, 1.f);
        if (cov <= 0.f) continue;
        Rgba c = paint(p);
        float a = c.a * cov;
        Rgba& d = px[size_t(y * w + x)];
        // The paint's colour is multiplied by its alpha here, while the stored pixel already is
        // and only fades by what the new layer lets through. Half-transparent white on an empty
        // pixel gives 0.5 in each channel; a second coat gives 0.75.
        d.r = c.r * a + d.r * (1 - a);
        d.g = c.g * a + d.g * (1 - a);
        d.b = c.b * a + d.b * (1 - a);
        d.a = a + d.a * (1 - a);
      }
  }
  void Fill(const Sdf& shape, Rgba c, float soften = 1.f) {
    Fill(
        shape, [c](V2) { return c; }, soften);
  }
  // A soft drop shadow under a shape.
  void Shadow(const Sdf& shape, V2 by, float blur, float alpha) { Fill(Offset(shape, by), Rgba{0, 0, 0, alpha}, blur); }
  // Returns false if the file can't be written. The target folder must exist, as nothing here
  // creates it.
  bool Save(const std::string& path) const {
    std::vector<unsigned char> out(size_t(w * h * 4));
    for (size_t i = 0; i < px.size(); ++i) {
      const Rgba& c = px[i];
      float a = c.a;
      auto ch = [&](float v) {
        // PNG wants colour that is not multiplied by alpha, so it is divided out: a stored 0.4 at
        // alpha 0.5 becomes 0.8, written as 204. Empty pixels become black instead of dividing by
        // zero.
        return static_cast<unsigned char>(std::lround(std::clamp(a > 0 ? v / a : 0.f, 0.f, 1.f) * 255.f));
      };
      out[i * 4 + 0] = ch(c.r);
      out[i * 4 + 1] = ch(c.g);
      out[i * 4 + 2] = ch(c.b);
      out[i * 4 + 3] = static_cast<unsigned char>(std::lround(std::clamp(a, 0.f, 1.f) * 255.f));
    }
    return stbi_write_png(path.c_str(), w, h, 4, out.data(), w * 4) != 0;
  }
};

// y0 and y1 must differ, as their distance is the divisor. Above y0 the top colour holds, below y1
// the bottom one.
Paint Vertical(Rgba top, Rgba bottom, float y0, float y1) {
  return [=](V2 p) { return Lerp(top, bottom, (p.y - y0) / (y1 - y0)); };
}

// ---- pictures

Canvas Medal(int stars) {
  // stars must be from 0 to 3, since it indexes the colour tables below.
  Canvas c(256, 256);
  // Ribbon tails behind the disc.
  Rgba ribbonA = Hex(0xC8323C), ribbonB = Hex(0x2D5FC8);
  c.Shadow(Polygon({{72, 150}, {112, 150}, {100, 246}, {82, 228}, {58, 240}}), {0, 3}, 4, 0.3f);
  c.Fill(Polygon({{72, 150}, {112, 150}, {100, 246}, {82, 228}, {58, 240}}, 1), ribbonA);
  c.Fill(Polygon({{144, 150}, {184, 150}, {198, 240}, {174, 228}, {156, 246}}, 1), ribbonB);
  // The disc: grey, bronze, silver, gold by the stars won.
  const unsigned light[] = {0x9AA1AB, 0xF0B07A, 0xF4F6FA, 0xFFE680};
  const unsigned dark[] = {0x4E545E, 0x8C4E22, 0x8E97A6, 0xC98A12};
  V2 ctr{128, 112};
  c.Shadow(Circle(ctr, 96), {0, 5}, 6, 0.35f);
  c.Fill(Circle(ctr, 96), Vertical(Hex(light[stars]), Hex(dark[stars]), 16, 208));
  // The same two colours in reverse order, so the inner disc is dark where the rim around it is
  // light and stands out from it.
  c.Fill(Circle(ctr, 80), Vertical(Hex(dark[stars]), Hex(light[stars]), 32, 192));
  c.Fill(Shell(Circle(ctr, 80), 1.5f), Rgba{1, 1, 1, 0.35f});
  // A gloss on the upper left.
  c.Fill(Subtract(Circle({112, 84}, 58), Circle({128, 150}, 80)), Rgba{1, 1, 1, 0.18f}, 6);
  // Three star slots; won ones shine.
  const V2 at[] = {{78, 124}, {128, 96}, {178, 124}};
  const float size[] = {27, 33, 27};
  for (int i = 0; i < 3; ++i) {
    Sdf star = Polygon(StarPoints(at[i], size[i], size[i] * 0.45f), 2);
    if (i < stars) {
      c.Shadow(star, {0, 3}, 3, 0.4f);
      // The gradient runs over each star's own height, so the small and the large ones get the
      // same shading.
      c.Fill(star, Vertical(Hex(0xFFF6B0), Hex(0xF5A300), at[i].y - size[i], at[i].y + size[i]));
      c.Fill(Shell(star, 1.2f), Hex(0xA55A00, 0.8f));
    } else {
      c.Fill(star, Rgba{0, 0, 0, 0.32f});
      c.Fill(Shell(star, 1.f), Rgba{1, 1, 1, 0.25f});
    }
  }
  return c;
}

// Every measure is multiplied by s, so the lock keeps its proportions: at 1.5 the body is 78 by 60
// pixels.
Sdf LockShape(V2 ctr, float s) {
  Sdf body = RoundRect(ctr + V2{0, 10 * s}, {26 * s, 20 * s}, 6 * s);
  // With y downwards, the angles from pi to two pi are the upper half of the circle. The two
  // capsules have the same thickness as the arc and carry its ends down into the body.
  Sdf shackle = Union(Arc(ctr + V2{0, -10 * s}, 16 * s, kPi, 2 * kPi, 5 * s),
                      Union(Capsule(ctr + V2{-16 * s, -10 * s}, ctr + V2{-16 * s, 0}, 5 * s),
                            Capsule(ctr + V2{16 * s, -10 * s}, ctr + V2{16 * s, 0}, 5 * s)));
  Sdf hole = Union(Circle(ctr + V2{0, 6 * s}, 5 * s), Capsule(ctr + V2{0, 6 * s}, ctr + V2{0, 18 * s}, 2.5f * s));
  // The keyhole is cut from the body before the shackle is joined, so it can't cut into the
  // shackle.
  return Union(Subtract(body, hole), shackle);
}

Canvas Tile(bool open) {
  Canvas c(192, 192);
  // The face ends at y = 176, which leaves room in the 192 pixels for the lip 6 lower and the soft
  // edge of the shadow, which fades out at 185.
  Sdf face = RoundRect({96, 92}, {84, 84}, 26);
  Rgba top = open ? Hex(0x5FD8F0) : Hex(0x8D96A6), bottom = open ? Hex(0x2468D8) : Hex(0x4A5161);
  c.Shadow(face, {0, 6}, 6, 0.35f);
  // Painted before the face, which then covers all of it but the strip at the bottom.
  c.Fill(Offset(face, {0, 6}), open ? Hex(0x1A4AA0) : Hex(0x363B47));  // the lip
  c.Fill(face, Vertical(top, bottom, 8, 176));
  c.Fill(Shell(RoundRect({96, 92}, {80, 80}, 23), 2.f), Rgba{1, 1, 1, 0.35f});
  // The circle's top is at y = 80, so the gloss gets a curved lower edge, highest in the middle.
  c.Fill(Subtract(RoundRect({96, 48}, {74, 36}, 22), Circle({96, 250}, 170)), Rgba{1, 1, 1, 0.16f}, 3);
  if (open) {
    Sdf play = Polygon({{76, 56}, {128, 90}, {76, 124}}, 6);
    c.Shadow(play, {0, 3}, 3, 0.35f);
    c.Fill(play, Rgba{1, 1, 1, 0.95f});
  } else {
    Sdf lock = LockShape({96, 88}, 1.5f);
    c.Shadow(lock, {0, 3}, 3, 0.35f);
    c.Fill(lock, Rgba{1, 1, 1, 0.75f});
  }
  return c;
}

Canvas Button(bool round) {
  // The two forms have different canvases, so the shapes below are placed separately for each, and
  // the gradient's end follows the height.
  int w = round ? 128 : 384, h = round ? 128 : 112;
  Canvas c(w, h);
  Sdf face = round ? Circle({64, 60}, 56) : RoundRect({192, 52}, {184, 44}, 40);
  Rgba top = Hex(0xFFC04D), bottom = Hex(0xF07A1A);
  c.Shadow(face, {0, 6}, 5, 0.35f);
  c.Fill(Offset(face, {0, 6}), Hex(0xB04F0A));
  c.Fill(face, Vertical(top, bottom, 6, float(h) - 14));
  c.Fill(Shell(face, 1.5f), Hex(0xFFF0C0, 0.6f));
  Sdf gloss = round ? Subtract(Circle({64, 40}, 40), Circle({64, 120}, 66))
                    : Subtract(RoundRect({192, 30}, {168, 20}, 20), RoundRect({192, 120}, {260, 70}, 70));
  c.Fill(gloss, Rgba{1, 1, 1, 0.22f}, 3);
  return c;
}

// White icons on a soft shadow, so the UI can tint them.
Canvas Icon(const Sdf& shape) {
  Canvas c(128, 128);
  c.Shadow(shape, {0, 3}, 4, 0.35f);
  c.Fill(shape, Rgba{1, 1, 1, 1});
  return c;
}

Sdf SpeakerShape() {
  return Union(RoundRect({38, 64}, {12, 16}, 3), Polygon({{34, 48}, {66, 24}, {66, 104}, {34, 80}}, 3));
}

Sdf GearShape() {
  std::vector<V2> v;
  const int teeth = 8;
  for (int i = 0; i < teeth; ++i) {
    float a = float(i) * 2 * kPi / teeth;
    // Angle offsets of one tooth's four corners, as fractions of the 45-degree pitch, widened by
    // 1.2. The foot lies at plus and minus 16.2 degrees and the tip at about 9.2, so 12.6 degrees
    // stay free between neighbours. The offsets must rise, or the outline would cross itself.
    const float offs[] = {-0.30f, -0.17f, 0.17f, 0.30f};
    const float rad[] = {38, 50, 50, 38};
    for (int k = 0; k < 4; ++k) {
      float aa = a + offs[k] * (2 * kPi / teeth) * 1.2f;
      v.push_back(V2{64, 64} + V2{std::cos(aa), std::sin(aa)} * rad[k]);
    }
  }
  return Subtract(Polygon(v, 2), Circle({64, 64}, 15));
}

Canvas SoftDot() {
  Canvas c(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float r = Len(V2{float(x) + 0.5f - 32, float(y) + 0.5f - 32}) / 32.f;
      // The second factor brings the alpha down to exactly zero at the rim, where the exponential
      // alone would still leave about 0.018 and show an edge. Halfway out the result is about
      // 0.28.
      float a = r >= 1.f ? 0.f : std::exp(-r * r * 4.f) * (1.f - r * r);
      // Written past Fill, so the colour must already be multiplied by alpha; for white that makes
      // all four values equal.
      c.px[size_t(y * 64 + x)] = Rgba{a, a, a, a};
    }
  return c;
}

// A level's picture for its menu page: the corridor of rooms seen from the camera, with the
// level's own colours and a few glass panes across the way.
Canvas LevelPreview(unsigned wallTop, unsigned wallBottom, unsigned floorTint, int panes, bool tapBox) {
  // Sizes and positions below are fixed for this canvas. Everything in the corridor shrinks
  // towards vanish.
  const int w = 400, h = 225;
  Canvas c(w, h);
  V2 vanish{200, 100};
  Sdf frame = RoundRect({200, 112.5f}, {200, 112.5f}, 18);
  c.Fill(frame, Vertical(Hex(wallTop), Hex(wallBottom), 0, float(h)));
  // Floor and ceiling as wedges toward the vanishing point.
  c.Fill(Polygon({{0, 225}, {400, 225}, vanish + V2{40, 22}, vanish + V2{-40, 22}}),
         Vertical(Hex(floorTint, 0.6f), Hex(floorTint), vanish.y, float(h)));
  c.Fill(Polygon({{0, 0}, {400, 0}, vanish + V2{40, -22}, vanish + V2{-40, -22}}), Rgba{1, 1, 1, 0.12f});
  // Door frames of the rooms ahead, smaller with the distance.
  for (int i = 0; i < 5; ++i) {
    // The scale falls as 1, 0.56, 0.38, 0.29 and 0.24, and also thins and dims the frames that lie
    // farther off.
    float s = 1.f / (1.f + float(i) * 0.8f);
    Sdf door = Shell(RoundRect(vanish + V2{0, 6 * s}, {170 * s, 100 * s}, 6 * s), 3.f * s + 0.6f);
    c.Fill(door, Rgba{1, 1, 1, 0.35f * s + 0.08f});
  }
  // Glass panes: pale, see-through, with a bright rim.
  for (int i = 0; i < panes; ++i) {
    // The added 0.4 makes even the nearest pane smaller than the first door, at about 0.71; the
    // next is 0.4.
    float s = 1.f / (1.f + float(i) * 1.1f + 0.4f);
    // Even panes stand left of the middle and odd ones right, closer to it with distance: the
    // first is centred at about x = 157, the second at 224.
    float x = vanish.x + (i % 2 ? 60.f : -60.f) * s;
    Sdf pane = RoundRect({x, vanish.y + 10 * s}, {70 * s, 80 * s}, 4 * s);
    c.Fill(pane, Rgba{0.75f, 0.92f, 1.f, 0.28f});
    c.Fill(Shell(pane, 1.6f), Rgba{0.9f, 0.98f, 1.f, 0.85f});
    c.Fill(Capsule({x - 40 * s, vanish.y - 50 * s}, {x - 10 * s, vanish.y - 64 * s}, 2.f * s + 0.5f),
           Rgba{1, 1, 1, 0.7f});
  }
  if (tapBox) {
    Sdf box = RoundRect({250, 150}, {26, 26}, 4);
    c.Shadow(box, {0, 4}, 4, 0.35f);
    c.Fill(box, Vertical(Hex(0xFFC04D), Hex(0xD0641A), 124, 176));
  }
  // Painted last so that the rim lies over the floor, the doors and the panes.
  c.Fill(Shell(frame, 2.f), Rgba{1, 1, 1, 0.5f});
  return c;
}

Canvas Arrow(bool right) {
  Canvas c(128, 128);
  // Mirrors the corners about x = 64. This also reverses the order of the points, which Polygon
  // accepts.
  float d = right ? 1.f : -1.f;
  Sdf chevron = Polygon({{64 - 18 * d, 24},
                         {64 + 30 * d, 64},
                         {64 - 18 * d, 104},
                         {64 - 30 * d, 92},
                         {64 + 8 * d, 64},
                         {64 - 30 * d, 36}},
                        4);
  c.Shadow(chevron, {0, 3}, 4, 0.35f);
  c.Fill(chevron, Rgba{1, 1, 1, 1});
  return c;
}

// Graphics quality: one, two or three bars lit.
Canvas QualityIcon(int level) {
  Canvas c(128, 128);
  for (int i = 0; i < 3; ++i) {
    float hgt = 22.f + float(i) * 20.f;
    // The centre rises by half the height, so bars of 22, 42 and 62 pixels all stand on y = 104.
    Sdf bar = RoundRect({34.f + float(i) * 30.f, 104.f - hgt / 2}, {11, hgt / 2}, 4);
    c.Shadow(bar, {0, 3}, 4, 0.3f);
    // Unlit bars are still painted, faintly, so the level can be read as one out of three.
    c.Fill(bar, i < level ? Rgba{1, 1, 1, 1} : Rgba{1, 1, 1, 0.3f});
  }
  return c;
}

// The desktop icon: a pane of glass cracking in a blue room, shards flying off it. Drawn
// in a 256-unit square scaled to the size, so every size is painted, not resampled.
Canvas AppIcon(int size) {
  Canvas c(size, size);
  float k = float(size) / 256.f;
  // Scales lengths as well as points, so it also serves for half sizes and shadow offsets. A
  // measure that skips k would be right only at size 256.
  auto at = [k](float x, float y) { return V2{x * k, y * k}; };
  // Takes the points by value and scales that copy, so the caller's list is unchanged.
  auto scaled = [k](std::vector<V2> v) {
    for (auto& p : v) p = p * k;
    return v;
  };
  Sdf back = RoundRect(at(128, 128), at(116, 116), 44 * k);
  c.Fill(back, Vertical(Hex(0x3A8DF0), Hex(0x14286E), 12 * k, 244 * k));
  // Room edges run to the far end, so the square reads as a corridor.
  Rgba edge{1, 1, 1, 0.16f};
  for (V2 corner : {V2{40, 40}, V2{216, 40}, V2{40, 216}, V2{216, 216}})
    c.Fill(Capsule(at(corner.x, corner.y), at(128 + (corner.x - 128) * 0.3f, 128 + (corner.y - 128) * 0.3f), 2.5f * k),
           edge);
  // The pane, a little turned, with a crack star where the tap landed.
  std::vector<V2> pane = scaled({{70, 62}, {184, 54}, {192, 190}, {78, 198}});
  c.Shadow(Polygon(pane, 4 * k), at(0, 6), 8 * k, 0.35f);
  c.Fill(Polygon(pane, 4 * k), Vertical(Hex(0xD8F6FF, 0.85f), Hex(0x7FD0F0, 0.7f), 54 * k, 198 * k));
  c.Fill(Shell(Polygon(pane, 4 * k), 2.5f * k), Rgba{1, 1, 1, 0.9f});
  V2 hit = at(138, 118);
  const float rays[] = {0.2f, 1.1f, 1.9f, 2.8f, 3.6f, 4.5f, 5.4f};
  for (float a : rays) {
    V2 end = hit + V2{std::cos(a), std::sin(a)} * (58 * k);
    // Below size 128 the scaled half width would drop under 0.6 pixels, and at 16 it would be
    // 0.075, too thin to see. The lower limit keeps the cracks visible.
    c.Fill(Capsule(hit, end, std::max(1.2f * k, 0.6f)), Hex(0x1C5C9A, 0.8f));
  }
  c.Fill(Shell(Circle(hit, 22 * k), std::max(1.2f * k, 0.6f)), Hex(0x1C5C9A, 0.6f));
  // Shards leaving the pane towards the viewer.
  const std::vector<std::vector<V2>> shards = {
      {{196, 62}, {226, 44}, {218, 84}}, {{206, 122}, {240, 112}, {222, 148}}, {{40, 150}, {62, 132}, {64, 170}}};
  for (const auto& s : shards) {
    Sdf shard = Polygon(scaled(s), 1.5f * k);
    c.Shadow(shard, at(0, 4), 4 * k, 0.3f);
    // The gradient runs from the first to the third corner, so these two must differ in height in
    // every shard.
    c.Fill(shard, Vertical(Hex(0xFFFFFF), Hex(0x9FE4FF), s[0].y * k, s[2].y * k));
  }
  return c;
}

// A rounded panel for bars and tables, tinted by the UI.
Canvas Panel() {
  Canvas c(256, 128);
  Sdf face = RoundRect({128, 64}, {124, 60}, 28);
  c.Fill(face, Rgba{1, 1, 1, 1});
  return c;
}

}  // namespace

// Exits with 0 on success, 1 when a picture can't be written and 2 for wrong arguments.
int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--app-icon") {
    // Text that is no number gives 0, which the range check refuses.
    int size = std::atoi(argv[2]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "gen_pictures: icon size %s is not between 16 and 1024\n", argv[2]);
      return 2;
    }
    if (!AppIcon(size).Save(argv[3])) {
      std::fprintf(stderr, "gen_pictures: cannot write %s\n", argv[3]);
      return 1;
    }
    return 0;
  }
  // After the folder: previews of courses made from descriptions, each as
  // "--preview NAME WALL FRAME FLOOR PANES TAPBOX" (colours as RRGGBB), for courses newer than the table below.
  if (argc < 2 || (argc - 2) % 7 != 0) {
    // Each preview takes seven arguments, the flag and six values, so what follows the folder must
    // be a multiple of seven. None at all is fine, and one preview makes argc 9.
    std::fprintf(stderr,
                 "usage: gen_pictures OUTPUT_DIR [--preview NAME WALL FRAME FLOOR PANES TAPBOX]... | "
                 "gen_pictures --app-icon SIZE FILE\n");
    return 2;
  }
  std::string dir = argv[1];
  // Holds how to paint a picture, not the picture itself. Painting waits for the last loop, so a
  // bad preview argument ends the program before any file is written, and only one canvas exists
  // at a time.
  struct Item {
    std::string name;
    std::function<Canvas()> make;
  };
  std::vector<Item> items;
  // s is captured by value because the loop is long over when the picture is painted.
  for (int s = 0; s <= 3; ++s) items.push_back({"medal_" + std::to_string(s), [s] { return Medal(s); }});
  items.push_back({"tile_open", [] { return Tile(true); }});
  items.push_back({"tile_locked", [] { return Tile(false); }});
  items.push_back({"button", [] { return Button(false); }});
  items.push_back({"button_round", [] { return Button(true); }});
  items.push_back({"icon_pause", [] {
                     return Icon(Union(RoundRect({46, 64}, {11, 36}, 5), RoundRect({82, 64}, {11, 36}, 5)));
                   }});
  items.push_back({"icon_play", [] { return Icon(Polygon({{42, 28}, {100, 64}, {42, 100}}, 6)); }});
  items.push_back({"icon_reload", [] {
                     // The gap is 0.3 pi wide, 54 degrees, and centred straight above the middle.
                     Sdf arc = Arc({64, 66}, 34, -kPi * 0.35f, kPi * 1.35f, 7);
                     float a = -kPi * 0.35f;
                     // The arrow head sits on the arc's starting end, so centre, radius and angle
                     // must match those of the arc above.
                     V2 tip = V2{64, 66} + V2{std::cos(a), std::sin(a)} * 34;
                     Sdf head = Polygon({tip + V2{-16, -12}, tip + V2{18, -6}, tip + V2{6, 22}}, 2);
                     return Icon(Union(arc, head));
                   }});
  items.push_back({"icon_sound_on", [] {
                     return Icon(Union(SpeakerShape(), Union(Arc({66, 64}, 18, -kPi / 4, kPi / 4, 5),
                                                             Arc({66, 64}, 34, -kPi / 4, kPi / 4, 5))));
                   }});
  items.push_back({"icon_sound_off", [] {
                     Sdf cross = Union(Capsule({80, 48}, {108, 80}, 5), Capsule({80, 80}, {108, 48}, 5));
                     return Icon(Union(SpeakerShape(), cross));
                   }});
  items.push_back({"icon_menu", [] {
                     return Icon(Union(RoundRect({64, 40}, {34, 7}, 5),
                                       Union(RoundRect({64, 64}, {34, 7}, 5), RoundRect({64, 88}, {34, 7}, 5))));
                   }});
  items.push_back({"icon_next", [] {
                     return Icon(Union(Polygon({{34, 30}, {84, 64}, {34, 98}}, 5), RoundRect({94, 64}, {7, 34}, 4)));
                   }});
  items.push_back({"icon_gear", [] { return Icon(GearShape()); }});
  items.push_back({"icon_star", [] { return Icon(Polygon(StarPoints({64, 68}, 52, 22), 3)); }});
  items.push_back({"icon_lock", [] { return Icon(LockShape({64, 62}, 1.6f)); }});
  items.push_back({"ring", [] {
                     Canvas c(128, 128);
                     c.Fill(Shell(Circle({64, 64}, 54), 5), Rgba{1, 1, 1, 1});
                     return c;
                   }});
  items.push_back({"dot", SoftDot});
  items.push_back({"level_tutorial", [] { return LevelPreview(0x7FB6E8, 0x3B6FB0, 0x2C4A70, 2, true); }});
  items.push_back({"level_01", [] { return LevelPreview(0x8FD8C0, 0x2F8F7A, 0x21584C, 4, false); }});
  items.push_back({"level_02", [] { return LevelPreview(0xF2B880, 0xB0582E, 0x5E2E1C, 5, true); }});
  // The generated courses, in their own wall, frame and floor colours.
  items.push_back({"level_03", [] { return LevelPreview(0xC7E0C7, 0x598059, 0x384C38, 3, false); }});
  items.push_back({"level_04", [] { return LevelPreview(0x80B2CC, 0x336180, 0x1F384C, 4, true); }});
  items.push_back({"level_05", [] { return LevelPreview(0x6B4C38, 0x805933, 0x29211C, 5, false); }});
  items.push_back({"level_06", [] { return LevelPreview(0x9E8CC7, 0x6B5799, 0x332947, 6, true); }});
  items.push_back({"level_07", [] { return LevelPreview(0xF2BFCC, 0xB26680, 0xD9C7CC, 3, false); }});
  items.push_back({"level_08", [] { return LevelPreview(0x1A1F33, 0x263359, 0x0D0F1A, 4, true); }});
  items.push_back({"level_09", [] { return LevelPreview(0xD9B280, 0xB28557, 0x8C6B47, 5, false); }});
  items.push_back({"level_10", [] { return LevelPreview(0xB2D1E6, 0x80A8C7, 0x5C758F, 6, true); }});
  items.push_back({"level_11", [] { return LevelPreview(0x2E4C38, 0x335C42, 0x14241A, 3, false); }});
  items.push_back({"level_12", [] { return LevelPreview(0xE6B84C, 0x997326, 0x1A1424, 4, true); }});
  items.push_back({"icon_arrow_left", [] { return Arrow(false); }});
  items.push_back({"icon_arrow_right", [] { return Arrow(true); }});
  for (int q = 1; q <= 3; ++q) items.push_back({"icon_quality_" + std::to_string(q), [q] { return QualityIcon(q); }});
  items.push_back({"icon_link", [] {
                     // A corner radius equal to half the height gives the links fully round ends.
                     Sdf ring1 = Shell(RoundRect({50, 78}, {30, 16}, 16), 6);
                     Sdf ring2 = Shell(RoundRect({78, 50}, {30, 16}, 16), 6);
                     return Icon(Union(ring1, ring2));
                   }});
  items.push_back({"panel", Panel});
  // The check of the argument count above ensures that each group is complete.
  for (int i = 2; i + 6 < argc; i += 7) {
    std::string name = argv[i + 1];
    char* end = nullptr;
    unsigned rgb[3];
    // A wrong flag also skips the reading of the colours, so rgb is used only after all three have
    // been set.
    bool ok = std::string(argv[i]) == "--preview";
    for (int k = 0; k < 3 && ok; ++k) {
      rgb[k] = unsigned(std::strtoul(argv[i + 2 + k], &end, 16));
      // The number must use up the whole text, and six characters are required because strtoul
      // would also take a short form such as FF.
      ok = end && *end == 0 && std::strlen(argv[i + 2 + k]) == 6;
    }
    int panes = std::atoi(argv[i + 5]);
    if (!ok || panes < 0 || panes > 8) {
      std::fprintf(stderr, "gen_pictures: bad preview %s: wanted NAME RRGGBB RRGGBB RRGGBB PANES(0..8) TAPBOX\n",
                   name.c_str());
      return 2;
    }
    bool tapBox = std::string(argv[i + 6]) == "1";
    // The hand-tuned table wins: a course it already paints keeps its picture.
    bool known = false;
    // Compares with all items so far, including earlier previews, so the first of two previews
    // with one name is kept.
    for (auto& it : items) known = known || it.name == name;
    // Copies the colours and the other values into the item, since rgb is gone after this pass of
    // the loop.
    if (!known) items.push_back({name, [=] { return LevelPreview(rgb[0], rgb[1], rgb[2], panes, tapBox); }});
  }
  for (auto& it : items) {
    std::string path = dir + "/" + it.name + ".png";
    // Stops at the first failure; pictures saved before it stay in the folder.
    if (!it.make().Save(path)) {
      std::fprintf(stderr, "gen_pictures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
