// The point walk: each lane holds an affine point and its offset (26 words: x0..x5, y0..y5 as
// low/high words, the offset, a filler) and tests `steps` consecutive points per dispatch,
// adding G after each. The lane's point and record are stored back, so the next dispatch
// continues where this one ended.
@group(0) @binding(0) var<storage, read_write> points: array<u32>;
@group(0) @binding(1) var<storage, read> config: array<u32>;
@group(0) @binding(2) var<storage, read_write> results: array<u32>;

const POINT_WORDS = 26u;
const RECORD_WORDS = 14u;
const LAST_OFFSET = 0xffffffffu;

// P + G by the chord (tangent when P is G itself). Starting keys are chosen so that P is never
// -G or infinity along a walk.
fn advance(p: Affine) -> Affine {
  let gx = generator_x();
  let gy = generator_y();
  var slope: F6;
  if (f6_eq(p.x, gx)) {
    let x2 = f6_square(p.x);
    slope = f6_mul(f6_add(f6_add(f6_add(x2, x2), x2), f6_one()), f6_inv(f6_add(p.y, p.y)));
  } else {
    slope = f6_mul(f6_sub(gy, p.y), f6_inv(f6_sub(gx, p.x)));
  }
  let x = f6_sub(f6_sub(f6_square(slope), p.x), gx);
  let y = f6_sub(f6_mul(slope, f6_sub(p.x, x)), p.y);
  return Affine(x, y);
}

fn load_point(lane: u32) -> Affine {
  let base = lane * POINT_WORDS;
  var p: Affine;
  for (var i = 0u; i < 6u; i = i + 1u) {
    p.x[i] = U64(points[base + 2u * i], points[base + 2u * i + 1u]);
    p.y[i] = U64(points[base + 12u + 2u * i], points[base + 13u + 2u * i]);
  }
  return p;
}

fn store_point(lane: u32, p: Affine, offset: u32) {
  let base = lane * POINT_WORDS;
  for (var i = 0u; i < 6u; i = i + 1u) {
    points[base + 2u * i] = p.x[i].x;
    points[base + 2u * i + 1u] = p.x[i].y;
    points[base + 12u + 2u * i] = p.y[i].x;
    points[base + 13u + 2u * i] = p.y[i].y;
  }
  points[base + 24u] = offset;
}

@compute @workgroup_size(32)
fn mine(@builtin(global_invocation_id) id: vec3<u32>) {
  let lane = id.x;
  if (lane >= config[0]) {
    return;
  }
  var p = load_point(lane);
  var offset = points[lane * POINT_WORDS + 24u];
  var found = 0u;
  var tested = 0u;
  var recorded = offset;
  var digest = Digest(ZERO64, ZERO64, ZERO64, ZERO64, ZERO64);
  for (var step = 0u; step < config[1]; step = step + 1u) {
    if (offset == LAST_OFFSET) {
      found = 2u;
      recorded = offset;
      break;
    }
    digest = hash_point(p);
    recorded = offset;
    tested = tested + 1u;
    let matched = digest_matches(digest);
    p = advance(p);
    offset = offset + 1u;
    if (matched) {
      found = 1u;
      break;
    }
  }
  store_point(lane, p, offset);
  let base = lane * RECORD_WORDS;
  results[base] = found;
  results[base + 1u] = recorded;
  results[base + 2u] = tested;
  results[base + 3u] = 0u;
  for (var i = 0u; i < 5u; i = i + 1u) {
    results[base + 4u + 2u * i] = digest[i].x;
    results[base + 5u + 2u * i] = digest[i].y;
  }
}
