// Procedural model builders. Model space: y up, the base of static models at y = 0, creatures
// facing +x (the scene turns them by heading about y and pitch about z).
#include "model_recipes.h"

#include <algorithm>
#include <cmath>

#include "random.h"

namespace {

// Builds meshes, and for the moving creatures also skinning and key frames, from one-line recipes.
// LoadModelRecipes only splits the lines; BuildModel then seeds one Rng, hands over to the builder
// for the recipe's kind, fills in the texture names left empty and measures the bounding box. The
// builders that use the Rng draw from it in a fixed order, so an added or moved draw changes
// everything random after it in that model. Butterfly and fish use no random numbers. Errors
// gather in the shared SourceFile, whose error text decides the return values.
constexpr float kPi = 3.14159265f;

// Draws points in a cube and keeps those inside the unit ball, which makes all directions equally
// likely; normalising cube points directly would favour the corners. Points nearer than 0.1 are
// dropped so the division stays well-behaved. The number of draws differs from call to call.
V3 RandomUnit(Rng& rng) {
  for (;;) {
    const V3 v{rng.Range(-1, 1), rng.Range(-1, 1), rng.Range(-1, 1)};
    const float l = Length(v);
    if (l > 0.1f && l <= 1.0f) return v * (1.0f / l);
  }
}

EmdMaterial Material(const std::string& texture) {
  EmdMaterial m;
  m.texture = texture;
  return m;
}

// A cluster of leaf cards filling an ellipsoid; card normals point out of the crown so the
// light shades the mass as a whole.
void AddFoliage(EmdMesh& m, Rng& rng, V3 centre, V3 radii, int cards, float cardSize, float droop) {
  for (int i = 0; i < cards; ++i) {
    V3 d = RandomUnit(rng);
    // The cube root spreads cards evenly by volume, and the lower limit 0.35 gives r of about 0.7
    // at least, so the cards fill the outer shell and leave the unseen core empty.
    const float r = std::cbrt(rng.Range(0.35f, 1.0f));
    const V3 p = centre + V3{d.x * radii.x * r, d.y * radii.y * r, d.z * radii.z * r};
    // The added 0.6 leans the normals upwards: a card at the side, d = (1, 0, 0), gets about
    // (0.86, 0.51, 0). This normal serves the lighting and is not that of the card's own plane.
    const V3 normal = Normalised(V3{d.x, d.y + 0.6f, d.z});
    const float yaw = rng.Range(0, 2 * kPi), tilt = rng.Range(-0.6f, 0.6f) - droop;
    const V3 right{std::cos(yaw), 0, std::sin(yaw)};
    // Perpendicular to right for any yaw and tilt, so cards stay rectangular; tilt 0 leaves the
    // card upright.
    const V3 up = Normalised(V3{-std::sin(yaw) * std::sin(tilt), std::cos(tilt), std::cos(yaw) * std::sin(tilt)});
    const float s = cardSize * rng.Range(0.75f, 1.25f);
    const int quarter = rng.Below(4);  // one of four leaf sprays in the leaf picture
    // Quarter 2, for example, starts at u = 0, v = 0.5.
    const float u0 = 0.5f * static_cast<float>(quarter % 2), v0 = 0.5f * static_cast<float>(quarter / 2);
    AddCard(m, p, right * s, up * s, normal, u0, v0, u0 + 0.5f, v0 + 0.5f);
  }
}

// Trunk with a gentle bend and a few branches reaching into the crown.
void AddTrunk(EmdMesh& m, Rng& rng, float height, float radius, int branches, float branchStart) {
  std::vector<V3> path;
  std::vector<float> rad;
  const float lean = rng.Range(0, 2 * kPi);
  for (int i = 0; i <= 6; ++i) {
    const float t = static_cast<float>(i) / 6.0f;
    // Grows with the square of the height, so the foot stands straight and the top is off by 4% of
    // the height.
    const float bend = 0.04f * height * t * t;
    // The first ring goes 2% of the height below the ground, which hides the trunk's lower edge on
    // uneven terrain.
    path.push_back({std::cos(lean) * bend, (t < 0.01f ? -0.02f * height : t * height), std::sin(lean) * bend});
    // The radius factor falls from 1.25 to 0.55 at the top; the extra 1.3 flares the foot to
    // 1.625.
    rad.push_back(radius * (1.25f - 0.7f * t) * (i == 0 ? 1.3f : 1.0f));
  }
  AddTube(m, path, rad, 7, 0.6f / radius, true);
  for (int b = 0; b < branches; ++b) {
    // With branchStart 0.4 and five branches, they sit at 0.4, 0.496 and so on up to 0.784 of the
    // height, below the trunk's tip.
    const float t = branchStart + (1.0f - branchStart) * 0.8f * static_cast<float>(b) / std::max(1, branches);
    const float a = rng.Range(0, 2 * kPi) + static_cast<float>(b) * 2.4f;
    // Repeats the trunk's lean and bend so the branch starts on its axis; change both together.
    const V3 start{std::cos(lean) * 0.04f * height * t * t, t * height, std::sin(lean) * 0.04f * height * t * t};
    const float len = height * rng.Range(0.22f, 0.32f);
    const V3 dir = Normalised(V3{std::cos(a), rng.Range(0.5f, 0.9f), std::sin(a)});
    // The raised end point makes the branch curve upwards.
    const std::vector<V3> bp = {start, start + dir * (len * 0.5f), start + dir * len + V3{0, len * 0.15f, 0}};
    const std::vector<float> br = {radius * 0.45f, radius * 0.3f, radius * 0.12f};
    AddTube(m, bp, br, 5, 0.6f / radius, false);
  }
}

void BuildBroadleaf(SourceFile& src, const SourceLine& line, Rng& rng, EmdModel& model) {
  // All sizes below are fractions of this height in model units.
  const float h = 10.0f;
  const float crown = src.Option(line, "crown", 0.38f);
  const int cards = static_cast<int>(src.Option(line, "cards", 90));
  // The empty name is a slot that BuildModel fills from the recipe's leaves= or texture= option.
  model.materials = {Material("bark.jpg"), Material("")};
  model.meshes.resize(2);
  model.meshes[0].name = "trunk";
  model.meshes[0].material = 0;
  AddTrunk(model.meshes[0], rng, h * 0.62f, h * 0.035f, 5, 0.4f);
  model.meshes[1].name = "leaves";
  model.meshes[1].material = 1;
  // With crown 0.38 the centre is at y = 6.39 and the vertical radius is 3.23, so the trunk, 6.2
  // high, ends inside the leaves.
  AddFoliage(model.meshes[1], rng, {0, h * (1.0f - crown * 0.95f), 0}, {h * crown * 0.95f, h * crown * 0.85f, h * crown * 0.95f},
             cards, h * 0.13f, 0.2f);
}

void BuildPine(SourceFile& src, const SourceLine& line, Rng& rng, EmdModel& model) {
  const float h = 10.0f;
  const int tiers = static_cast<int>(src.Option(line, "tiers", 7));
  model.materials = {Material("bark.jpg"), Material("")};
  model.meshes.resize(2);
  model.meshes[0].name = "trunk";
  model.meshes[0].material = 0;
  AddTrunk(model.meshes[0], rng, h * 0.9f, h * 0.025f, 0, 0.5f);
  EmdMesh& m = model.meshes[1];
  m.name = "needles";
  m.material = 1;
  for (int t = 0; t < tiers; ++t) {
    // Runs from 0 at the lowest tier to 1 at the top one, which takes at least two tiers.
    const float f = static_cast<float>(t) / static_cast<float>(tiers - 1);
    const float y = h * (0.22f + 0.72f * f);
    // Tiers rise from y = 2.2 to 9.4 while their reach shrinks from 3.3 to 0.75, which gives the
    // cone.
    const float reach = h * 0.3f * (1.0f - 0.85f * f) + h * 0.03f;
    // Seven tiers get 7, 7, 6, 6, 5, 5 and 4 boughs.
    const int boughs = 7 - t / 2;
    for (int b = 0; b < boughs; ++b) {
      // The random shift stays below one slot, so boughs keep their order around the trunk. Adding
      // t turns each tier by a radian, so they do not stand in columns.
      const float a = 2 * kPi * (static_cast<float>(b) + rng.Range(0, 0.6f)) / static_cast<float>(boughs) + static_cast<float>(t);
      const V3 out{std::cos(a), 0, std::sin(a)};
      // The centre lies a little over halfway out and below the tier's height, because the bough
      // slopes down as it leaves the trunk.
      const V3 c = V3{0, y, 0} + out * (reach * 0.55f) - V3{0, reach * 0.18f, 0};
      const V3 right = Normalised(out + V3{0, -0.35f, 0}) * (reach * 0.6f);
      const V3 side = V3{-out.z, 0, out.x} * (reach * 0.38f);
      const int quarter = rng.Below(4);
      const float u0 = 0.5f * static_cast<float>(quarter % 2), v0 = 0.5f * static_cast<float>(quarter / 2);
      AddCard(m, c, right, side, Normalised(out + V3{0, 0.7f, 0}), u0, v0, u0 + 0.5f, v0 + 0.5f);
      // A second, upright card along the same axis keeps the bough visible from the side, where
      // the first is seen edge-on.
      AddCard(m, c, right, V3{0, reach * 0.3f, 0}, Normalised(out + V3{0, 0.4f, 0}), u0, v0, u0 + 0.5f, v0 + 0.5f);
    }
  }
  // A small tuft covers the bare tip of the trunk.
  AddFoliage(m, rng, {0, h * 0.95f, 0}, {h * 0.04f, h * 0.05f, h * 0.04f}, 4, h * 0.05f, 0.0f);
}

void BuildBush(SourceFile& src, const SourceLine& line, Rng& rng, EmdModel& model) {
  const float h = 4.0f;
  const int cards = static_cast<int>(src.Option(line, "cards", 60));
  // As the only material, it takes leaves= before texture= in BuildModel.
  model.materials = {Material("")};
  model.meshes.resize(1);
  model.meshes[0].name = "bush";
  model.meshes[0].material = 0;
  AddFoliage(model.meshes[0], rng, {0, h * 0.42f, 0}, {h * 0.55f, h * 0.38f, h * 0.55f}, cards, h * 0.22f, 0.1f);
  // Keep the base at y = 0 however the cards fell.
  float lo = 1e9f;
  for (V3 p : model.meshes[0].positions) lo = std::min(lo, p.y);
  for (V3& p : model.meshes[0].positions) p.y -= lo;
}

void BuildRock(SourceFile& src, const SourceLine& line, Rng& rng, EmdModel& model, uint32_t seed) {
  const float squash = src.Option(line, "squash", 0.6f);
  const float rough = src.Option(line, "rough", 0.25f);
  model.materials = {Material("")};
  model.meshes.resize(1);
  EmdMesh& m = model.meshes[0];
  m.name = "rock";
  m.material = 0;
  // A lat-long sphere displaced along its radius by noise (which keeps every face facing
  // out), open below 0.72 pi and closed there by a flat base.
  const int rings = 10, sides = 16;
  const float lowest = 0.72f * kPi;
  std::vector<V3> p;
  for (int i = 0; i <= rings; ++i) {
    const float phi = lowest * static_cast<float>(i) / rings;
    // One column more than there are sides: the seam needs two vertices at the same place with
    // different u.
    for (int k = 0; k <= sides; ++k) {
      // The modulo gives the last column exactly the angle of the first, so rounding cannot open a
      // crack at the seam.
      const float th = 2 * kPi * static_cast<float>(k % sides) / sides;
      V3 d{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
      // Noise is read at the direction and not at the grid index, so it runs on smoothly across
      // the seam and the pole.
      const float n = 1.0f + rough * Fbm3(d.x * 1.7f, d.y * 1.7f, d.z * 1.7f, 3, 0.5f, seed);
      p.push_back({d.x * n, d.y * n * squash, d.z * n * 1.15f});
    }
  }
  float lo = 1e9f;
  for (V3 q : p) lo = std::min(lo, q.y);
  // Puts the lowest point at y = 0, since noise and squash move it.
  for (V3& q : p) q.y -= lo;
  for (size_t i = 0; i < p.size(); ++i) {
    // Each ring has 17 vertices, so index 20 is ring 1, column 3.
    const int r = static_cast<int>(i) / (sides + 1), k = static_cast<int>(i) % (sides + 1);
    // The upward normal is only a placeholder, replaced by the smoothing below. u reaches 2, so
    // the picture goes round the rock twice.
    m.Vertex(p[i], V3{0, 1, 0}, static_cast<float>(k) / sides * 2.0f, static_cast<float>(r) / rings);
  }
  for (int i = 0; i < rings; ++i) {
    for (int k = 0; k < sides; ++k) {
      // a and b are neighbours on one ring, d and c the same columns on the next: for a = 0 they
      // are 0, 1, 18, 17.
      const int32_t a = i * (sides + 1) + k, b = a + 1, c = a + sides + 2, d = a + sides + 1;
      m.Quad(a, b, c, d);
    }
  }
  // Smooth normals from the faces around each vertex (seam vertices share by position).
  std::vector<V3> acc(m.positions.size());
  for (size_t f = 0; f < m.FaceCount(); ++f) {
    const int32_t* t = &m.facePos[f * 3];
    // The cross product is left unnormalised, so larger faces weigh more. Triangles collapsed at
    // the pole have no area and add nothing.
    const V3 n = Cross(m.positions[static_cast<size_t>(t[1])] - m.positions[static_cast<size_t>(t[0])],
                       m.positions[static_cast<size_t>(t[2])] - m.positions[static_cast<size_t>(t[0])]);
    for (int j = 0; j < 3; ++j) acc[static_cast<size_t>(t[j])] = acc[static_cast<size_t>(t[j])] + n;
  }
  // Compares all pairs, which is cheap for 187 vertices. It joins the two seam columns and the 17
  // vertices lying on the pole. Sums go into a copy, so acc stays as collected for the vertices
  // still to come.
  for (size_t i = 0; i < acc.size(); ++i) {
    V3 sum = acc[i];
    for (size_t j = 0; j < acc.size(); ++j) {
      if (j != i && Length(m.positions[j] - m.positions[i]) < 1e-5f) sum = sum + acc[j];
    }
    m.normals[i] = Normalised(sum);
  }
  // The flat base gets vertices of its own, facing down, so the sides keep their smooth normals.
  const int32_t base = m.Vertex({0, 0, 0}, {0, -1, 0}, 0.5f, 1.0f);
  // Index of the first vertex on the last ring, 10 * 17 = 170.
  const int32_t last = rings * (sides + 1);
  for (int k = 0; k <= sides; ++k) m.Vertex(m.positions[static_cast<size_t>(last + k)], {0, -1, 0}, 0.5f, 1.0f);
  // A fan from the centre; this order turns the faces downwards.
  for (int k = 0; k < sides; ++k) m.Face(base, base + 1 + k, base + 2 + k);
}

void BuildStump(Rng& rng, EmdModel& model) {
  model.materials = {Material("bark.jpg"), Material("stump_top.jpg")};
  model.meshes.resize(2);
  EmdMesh& bark = model.meshes[0];
  bark.name = "bark";
  bark.material = 0;
  // The path begins below the ground and the radius shrinks from 0.75 to 0.48, giving a flared
  // foot.
  const std::vector<V3> path = {{0, -0.05f, 0}, {0, 0.15f, 0}, {0, 0.5f, 0}, {0, 0.8f, 0}};
  const std::vector<float> rad = {0.75f, 0.6f, 0.5f, 0.48f};
  AddTube(bark, path, rad, 12, 1.2f, false);
  for (int r = 0; r < 5; ++r) {
    // Each root keeps to the first half of its own 72-degree slot, so no two roots cross.
    const float a = 2 * kPi * (static_cast<float>(r) + rng.Range(0, 0.5f)) / 5;
    const V3 out{std::cos(a), 0, std::sin(a)};
    // The root starts inside the bark, where the stump is still about 0.57 thick in radius, and
    // ends below the ground, which hides both open ends.
    AddTube(bark, {out * 0.3f + V3{0, 0.25f, 0}, out * 0.8f + V3{0, 0.05f, 0}, out * 1.15f + V3{0, -0.05f, 0}},
            {0.18f, 0.12f, 0.05f}, 5, 1.2f, false);
  }
  EmdMesh& top = model.meshes[1];
  top.name = "top";
  top.material = 1;
  // The lid repeats the height 0.8 and radius 0.48 of the last bark ring, and must change along
  // with it.
  const int32_t centre = top.Vertex({0, 0.8f, 0}, {0, 1, 0}, 0.5f, 0.5f);
  const int sides = 12;
  for (int k = 0; k <= sides; ++k) {
    const float a = 2 * kPi * static_cast<float>(k) / sides;
    // Maps the disc onto the circle inscribed in the picture: angle 0 lands at (1, 0.5), so the
    // centre of the picture is the centre of the wood.
    top.Vertex({std::cos(a) * 0.48f, 0.8f, std::sin(a) * 0.48f}, {0, 1, 0}, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
  }
  // The later rim vertex comes first, which makes the face look up.
  for (int k = 0; k < sides; ++k) top.Face(centre, centre + 2 + k, centre + 1 + k);
}

void BuildReeds(Rng& rng, EmdModel& model) {
  model.materials = {Material("")};
  model.meshes.resize(1);
  EmdMesh& m = model.meshes[0];
  m.name = "reeds";
  m.material = 0;
  for (int i = 0; i < 14; ++i) {
    // An evenly drawn radius crowds the reeds towards the middle of the clump.
    const float a = rng.Range(0, 2 * kPi), r = rng.Range(0, 0.6f);
    const float yaw = rng.Range(0, kPi);
    const V3 right{std::cos(yaw) * 0.35f, 0, std::sin(yaw) * 0.35f};
    // Used for both centre height and upward extent, so the foot stays at y = 0 for tall and short
    // reeds alike.
    const float hh = rng.Range(0.6f, 1.0f);
    const int half = rng.Below(2);
    // The normal is at right angles to the card's width but points mostly up, so reeds at
    // different yaws are lit much alike.
    AddCard(m, {std::cos(a) * r, hh, std::sin(a) * r}, right, {0, hh, 0}, Normalised(V3{right.z, 1.5f, -right.x}),
            0.5f * static_cast<float>(half), 0, 0.5f * static_cast<float>(half) + 0.5f, 1);
  }
}

// Unit quaternion for a rotation by angle about a unit axis.
void AxisAngle(V3 axis, float angle, float q[4]) {
  // A quaternion holds half the angle, in the order x, y, z, w: 90 degrees about x gives (0.707,
  // 0, 0, 0.707).
  const float s = std::sin(angle * 0.5f);
  q[0] = axis.x * s;
  q[1] = axis.y * s;
  q[2] = axis.z * s;
  q[3] = std::cos(angle * 0.5f);
}

void BuildButterfly(SourceFile& src, const SourceLine& line, EmdModel& model, EsaAnimation& anim) {
  const int period = static_cast<int>(src.Option(line, "period", 500));
  model.materials = {Material("")};
  // The second value is the parent's index; both wings hang on the body.
  model.bones = {{"body", -1}, {"wing_left", 0}, {"wing_right", 0}};
  model.meshes.resize(1);
  EmdMesh& m = model.meshes[0];
  m.name = "butterfly";
  m.material = 0;
  // Wings lie flat; the picture holds the left wing in its left half, the body strip in the middle.
  const float span = 0.5f, front = 0.28f, back = -0.22f;
  std::vector<int32_t> left, right;
  auto wing = [&](float side, std::vector<int32_t>& ids) {
    const int32_t first = static_cast<int32_t>(m.positions.size());
    const V3 n{0, 1, 0};
    const V3 a{back, 0, side * 0.02f}, b{front, 0, side * 0.02f}, c{front, 0, side * span}, d{back, 0, side * span};
    const float ui = 0.5f, uo = side > 0 ? 0.0f : 1.0f;
    // Makes each wing twice with opposite winding, so it shows from above and below. Both layers
    // keep the upward normal and are lit alike.
    for (int pass = 0; pass < 2; ++pass) {
      const int32_t i0 = m.Vertex(a, n, ui, 1), i1 = m.Vertex(b, n, ui, 0), i2 = m.Vertex(c, n, uo, 0), i3 = m.Vertex(d, n, uo, 1);
      // Mirroring a wing reverses its winding. At side = 1 the corner order a, b, c faces down, so
      // pass 0 takes the reversed order; at side = -1 it takes the plain one. Pass 0 is thus the
      // upper layer for both wings.
      const bool up = Cross(b - a, c - a).y > 0;
      if (up == (pass == 0)) m.Quad(i0, i1, i2, i3); else m.Quad(i0, i3, i2, i1);
    }
    for (int32_t i = first; i < static_cast<int32_t>(m.positions.size()); ++i) ids.push_back(i);
  };
  wing(1.0f, left);
  wing(-1.0f, right);
  const int32_t bodyStart = static_cast<int32_t>(m.positions.size());
  AddTube(m, {{back + 0.02f, 0, 0}, {0.05f, 0.005f, 0}, {front - 0.02f, 0.01f, 0}}, {0.012f, 0.03f, 0.02f}, 6, 1.0f, false);
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const int32_t idx = static_cast<int32_t>(i);
    // Indices decide the bone, so the body tube must be added after both wings.
    const int32_t bone = idx >= bodyStart ? 0 : (std::find(left.begin(), left.end(), idx) != left.end() ? 1 : 2);
    // The wing hinges lie at z = 0.02 and -0.02, the same places the wing keys use. Positions are
    // stored relative to the hinge so the wing turns about it; normals are directions and need no
    // offset.
    const V3 pivot = bone == 0 ? V3{0, 0, 0} : V3{0, 0, bone == 1 ? 0.02f : -0.02f};
    m.positionSkin.push_back({{bone, 1.0f, m.positions[i] - pivot}});
    m.normalSkin.push_back({{bone, 1.0f, m.normals[i]}});
  }
  const int keys = 11;
  anim.duration = period;
  // Period 500 gives eleven keys, 50 apart.
  anim.spacing = period / (keys - 1);
  anim.bones.resize(3);
  for (int k = 0; k < keys; ++k) {
    const int t = k * anim.spacing;
    // The last key has a phase of a full turn and equals the first, so the loop closes without a
    // jump.
    const float phase = 2 * kPi * static_cast<float>(k) / (keys - 1);
    // Swings from -0.7 to 1.2 radians, so the wings rise further above the body than they sink
    // below it.
    const float flap = 0.25f + 0.95f * std::sin(phase);
    // The phase shift makes the body bob out of step with the wings.
    BoneKey body{t, {0, 0.03f * std::sin(phase + 1.2f), 0}, {0, 0, 0, 1}};
    anim.bones[0].push_back(body);
    // The wing keys repeat the body's height although the wings are its children, so keys hold
    // places in model space.
    BoneKey l{t, {0, body.position.y, 0.02f}, {}}, r{t, {0, body.position.y, -0.02f}, {}};
    // Opposite signs lift both wings together, as they lie on opposite sides of the axis.
    AxisAngle({1, 0, 0}, -flap, l.q);
    AxisAngle({1, 0, 0}, flap, r.q);
    anim.bones[1].push_back(l);
    anim.bones[2].push_back(r);
  }
}

void BuildFish(SourceFile& src, const SourceLine& line, EmdModel& model, EsaAnimation& anim) {
  const int period = static_cast<int>(src.Option(line, "period", 2600));
  constexpr int kBones = 18;
  model.materials = {Material("")};
  model.meshes.resize(1);
  EmdMesh& m = model.meshes[0];
  m.name = "fish";
  m.material = 0;
  const float head = 0.5f, tail = -0.5f;
  const int rings = 16, sides = 10;
  // Body: elliptical rings along x, fuller behind the head and thin at the tail root.
  for (int i = 0; i <= rings; ++i) {
    const float t = static_cast<float>(i) / rings;  // 0 at the tail, 1 at the head
    const float x = tail + (head - tail) * t;
    // The argument stays within 0.04..0.96 of half a turn, so neither end shrinks to a point; the
    // last factor thins the tail to 0.35 of the sine shape.
    const float shape = std::pow(std::sin(kPi * std::min(1.0f, t * 0.92f + 0.04f)), 0.8f) * (0.35f + 0.65f * t);
    // The added constants keep both half-axes above zero, which the normal below divides by.
    const float hgt = 0.13f * shape + 0.008f, wid = 0.06f * shape + 0.005f;
    for (int k = 0; k <= sides; ++k) {
      const float a = 2 * kPi * static_cast<float>(k) / sides;
      // Dividing by the half-axes gives the true normal of an ellipse; the plain direction from
      // the centre would shade the flat sides wrongly.
      const V3 n = Normalised(V3{0, std::sin(a) / hgt, std::cos(a) / wid});
      // The body takes the upper half of the picture, v 0 to 0.5, with the head at u = 1.
      m.Vertex({x, std::sin(a) * hgt, std::cos(a) * wid}, n, t, static_cast<float>(k) / sides * 0.5f);
    }
  }
  for (int i = 0; i < rings; ++i) {
    for (int k = 0; k < sides; ++k) {
      const int32_t a = i * (sides + 1) + k, b = a + 1, c = a + sides + 2, d = a + sides + 1;
      m.Quad(a, d, c, b);
    }
  }
  // Tail fin and dorsal fin: two-sided cards using the lower half of the picture.
  AddCard(m, {tail - 0.07f, 0, 0}, {0.09f, 0, 0}, {0, 0.11f, 0}, {0, 0, 1}, 0.0f, 0.5f, 0.5f, 1.0f);
  AddCard(m, {0.08f, 0.15f, 0}, {0.12f, 0, 0}, {0, 0.04f, 0}, {0, 0, 1}, 0.5f, 0.5f, 1.0f, 1.0f);
  // A single chain with its root, bone 0, at the head.
  for (int b = 0; b < kBones; ++b) model.bones.push_back({"spine" + std::to_string(b), b == 0 ? -1 : b - 1});
  // The extra 0.16 carries the chain from x = 0.5 past the body to -0.66, the tip of the tail fin,
  // so the fin bends too.
  auto boneX = [&](int b) { return head - (head - tail + 0.16f) * static_cast<float>(b) / (kBones - 1); };
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const float x = m.positions[i].x;
    // The place along the chain in bone steps: x = 0 gives 7.33, so bone 7 weighs 0.67 and bone 8
    // weighs 0.33.
    const float f = std::clamp((head - x) / (head - tail + 0.16f) * (kBones - 1), 0.0f, static_cast<float>(kBones - 1));
    // Stops at the last but one bone so b0 + 1 exists; at the fin's tip w1 becomes 1 and only the
    // last bone counts.
    const int b0 = std::min(kBones - 2, static_cast<int>(f));
    const float w1 = std::clamp(f - static_cast<float>(b0), 0.0f, 1.0f);
    std::vector<Influence> ps, ns;
    for (int j = 0; j < 2; ++j) {
      const int b = b0 + j;
      const float w = j == 0 ? 1.0f - w1 : w1;
      if (w <= 0.0f) continue;
      // Offsets are taken from each bone's resting place, so the weighted sum gives back the
      // modelled vertex at rest.
      ps.push_back({b, w, m.positions[i] - V3{boneX(b), 0, 0}});
      ns.push_back({b, w, m.normals[i]});
    }
    m.positionSkin.push_back(ps);
    m.normalSkin.push_back(ns);
  }
  // A travelling wave that grows towards the tail; two strokes per loop.
  const int spacing = 100, keys = period / spacing + 1;
  anim.duration = (keys - 1) * spacing;
  anim.spacing = spacing;
  anim.bones.resize(kBones);
  for (int k = 0; k < keys; ++k) {
    // Ends on two full turns, the same pose as the first key.
    const float phase = 2 * kPi * 2.0f * static_cast<float>(k) / (keys - 1);
    for (int b = 0; b < kBones; ++b) {
      const float x = boneX(b);
      auto z = [&](float xx) {
        const float ss = (head - xx) / (head - tail);
        // The sway is 0.012 at the nose and 0.122 at the tail root. The lag of 5.5 radians per
        // body length makes the wave run backwards.
        return (0.012f + 0.11f * ss * ss) * std::sin(phase - 5.5f * ss);
      };
      // Slope of the wave from two points 0.02 apart.
      const float dzdx = (z(x + 0.01f) - z(x - 0.01f)) / 0.02f;
      BoneKey key{k * spacing, {x, 0, z(x)}, {}};
      // A positive turn about y swings +x towards -z, hence the minus sign that lays the bone
      // along the curve.
      AxisAngle({0, 1, 0}, -std::atan(dzdx), key.q);
      anim.bones[static_cast<size_t>(b)].push_back(key);
    }
  }
}

}  // namespace

bool LoadModelRecipes(SourceFile& src, std::vector<ModelRecipe>& recipes) {
  for (const SourceLine& line : src.lines) {
    // Reads the first word before testing the count, so each source line must hold at least one
    // word.
    if (line.words[0] != "model" || line.words.size() < 4) {
      src.Fail(line, "expected: model FILE ANIMATION KIND options...");
      continue;
    }
    recipes.push_back({line.words[1], line.words[2], line.words[3], line});
  }
  return src.error.empty();
}

bool BuildModel(SourceFile& src, const ModelRecipe& recipe, BuiltModel& out) {
  const SourceLine& line = recipe.line;
  // The same seed gives the same model again; without the option it is 1.
  const uint32_t seed = static_cast<uint32_t>(src.Option(line, "seed", 1));
  Rng rng(seed);
  out.file = recipe.file;
  out.animation = recipe.animation;
  EmdModel& model = out.model;
  std::string texture, leaves;
  for (const std::string& w : line.words) {
    // rfind with position 0 tests for a prefix, and 8 is the length of "texture=". A repeated
    // option keeps its last value.
    if (w.rfind("texture=", 0) == 0) texture = w.substr(8);
    if (w.rfind("leaves=", 0) == 0) leaves = w.substr(7);
  }
  if (recipe.kind == "tree") {
    BuildBroadleaf(src, line, rng, model);
  } else if (recipe.kind == "pine") {
    BuildPine(src, line, rng, model);
  } else if (recipe.kind == "bush") {
    BuildBush(src, line, rng, model);
  } else if (recipe.kind == "rock") {
    BuildRock(src, line, rng, model, seed);
  } else if (recipe.kind == "stump") {
    BuildStump(rng, model);
  } else if (recipe.kind == "reeds") {
    BuildReeds(rng, model);
  } else if (recipe.kind == "butterfly") {
    BuildButterfly(src, line, model, out.anim);
  } else if (recipe.kind == "fish") {
    BuildFish(src, line, model, out.anim);
  } else {
    src.Fail(line, "unknown model kind " + recipe.kind);
    return false;
  }
  // The recipe names the pictures: texture= for the single or first material, leaves= for
  // the foliage of trees.
  for (EmdMaterial& m : model.materials) {
    // Names set by a builder stay. In a tree, material 0 keeps bark.jpg and material 1 takes
    // leaves=, or texture= if there is none; comparing addresses tells the first material apart.
    if (m.texture.empty()) m.texture = !leaves.empty() && &m != &model.materials[0] ? leaves : texture;
  }
  // For models with a single material leaves= wins over texture=, even over a name already filled
  // in.
  if (model.materials.size() == 1 && !leaves.empty()) model.materials[0].texture = leaves;
  // Starts inside out so the first vertex sets both corners. The box covers the resting pose only,
  // not the reach of the animation.
  out.boxMin = {1e9f, 1e9f, 1e9f};
  out.boxMax = {-1e9f, -1e9f, -1e9f};
  for (const EmdMesh& m : model.meshes) {
    for (V3 p : m.positions) {
      out.boxMin = {std::min(out.boxMin.x, p.x), std::min(out.boxMin.y, p.y), std::min(out.boxMin.z, p.z)};
      out.boxMax = {std::max(out.boxMax.x, p.x), std::max(out.boxMax.y, p.y), std::max(out.boxMax.z, p.z)};
    }
    if (m.positions.size() > 65535) src.Fail(line, "mesh too big");
  }
  // The error belongs to the whole source, so a failure recorded for an earlier model makes this
  // false as well.
  return src.error.empty();
}
