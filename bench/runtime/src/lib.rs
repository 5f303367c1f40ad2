//! The structs of the run-time benchmark, and what they are measured against: a hand-written serializer
//! and deserializer that know the layout by heart.

use bufkit::{Mat4x4, Vec2, Vec3, Vec4};

/// A struct with padding: 12 bytes of `vec3`, a scalar packed after it, a `vec2` at 16, a scalar at 24,
/// and 4 bytes of trailing padding up to the alignment of 16 (stride 32).
#[derive(bufkit::ShaderType, Clone, Copy, Debug, Default, PartialEq)]
pub struct Particle {
    pub position: Vec3<f32>,
    pub mass: f32,
    pub velocity: Vec2<f32>,
    pub id: u32,
}

/// A storage buffer's contents: a header field, then the particles from offset 16.
#[derive(bufkit::ShaderType, Clone, Debug, Default, PartialEq)]
pub struct Particles {
    pub time: f32,
    #[shader(size(runtime))]
    pub particles: Vec<Particle>,
}

/// A typical uniform block: two matrices, a vec3 with a scalar after it, a vec2 and a scalar (size 160).
#[derive(bufkit::ShaderType, Clone, Copy, Debug, Default, PartialEq)]
pub struct Camera {
    pub view: Mat4x4<f32>,
    pub proj: Mat4x4<f32>,
    pub eye: Vec3<f32>,
    pub time: f32,
    pub resolution: Vec2<f32>,
    pub frame: u32,
}

/// A struct without padding: every field ends where the next one starts, and the size is a multiple of the
/// alignment (48 bytes, stride 48).
#[derive(bufkit::ShaderType, Clone, Copy, Debug, Default, PartialEq)]
pub struct Instance {
    pub position: Vec4<f32>,
    pub color: Vec4<f32>,
    pub scale: Vec2<f32>,
    pub layer: u32,
    pub flags: u32,
}

pub const PARTICLE_STRIDE: usize = 32;
pub const INSTANCE_STRIDE: usize = 48;
pub const PARTICLES_HEADER: usize = 16;
pub const CAMERA_SIZE: usize = 160;

#[inline(always)]
fn put(dst: &mut [u8], at: usize, v: f32) {
    dst[at..at + 4].copy_from_slice(&v.to_le_bytes());
}

#[inline(always)]
fn get(src: &[u8], at: usize) -> f32 {
    f32::from_le_bytes([src[at], src[at + 1], src[at + 2], src[at + 3]])
}

#[inline(always)]
fn get_u32(src: &[u8], at: usize) -> u32 {
    u32::from_le_bytes([src[at], src[at + 1], src[at + 2], src[at + 3]])
}

/// Field by field, at offsets known by heart, padding zeroed; `out` is the buffer's exact size.
pub fn write_particles_by_hand(value: &Particles, out: &mut [u8]) {
    let (head, body) = out.split_at_mut(PARTICLES_HEADER);
    put(head, 0, value.time);
    head[4..].fill(0);
    for (d, p) in body.chunks_exact_mut(PARTICLE_STRIDE).zip(&value.particles) {
        put(d, 0, p.position.x);
        put(d, 4, p.position.y);
        put(d, 8, p.position.z);
        put(d, 12, p.mass);
        put(d, 16, p.velocity.x);
        put(d, 20, p.velocity.y);
        d[24..28].copy_from_slice(&p.id.to_le_bytes());
        d[28..32].fill(0);
    }
}

/// One element, from its stride of bytes.
#[inline(always)]
pub fn particle_by_hand(s: &[u8]) -> Particle {
    Particle {
        position: Vec3::new(get(s, 0), get(s, 4), get(s, 8)),
        mass: get(s, 12),
        velocity: Vec2::new(get(s, 16), get(s, 20)),
        id: get_u32(s, 24),
    }
}

/// One padding-free element, from its stride of bytes.
#[inline(always)]
pub fn instance_by_hand(s: &[u8]) -> Instance {
    Instance {
        position: Vec4::new(get(s, 0), get(s, 4), get(s, 8), get(s, 12)),
        color: Vec4::new(get(s, 16), get(s, 20), get(s, 24), get(s, 28)),
        scale: Vec2::new(get(s, 32), get(s, 36)),
        layer: get_u32(s, 40),
        flags: get_u32(s, 44),
    }
}

/// `T` at a 16-byte boundary in memory, its buffer layout unchanged (one field): in the `Result` that
/// `from_bytes` returns, an array of `T`s of 4-byte alignment starts 4 bytes past the result's tag, so that
/// the elements' 16-byte stores straddle cache lines; an array of these starts at 16, as a `Vec`'s elements do.
#[derive(bufkit::ShaderType, Clone, Copy, Debug, PartialEq)]
#[repr(align(16))]
pub struct Aligned16<T: bufkit::ShaderType + bufkit::ShaderSize> {
    pub inner: T,
}

/// A new vector of the elements in `src`, one a stride: an exact-size iterator collected, which allocates
/// once and writes each element in place; the yardstick of reads into new memory.
#[inline(always)]
pub fn collect_by_hand<T>(src: &[u8], stride: usize, element: impl Fn(&[u8]) -> T) -> Vec<T> {
    src.chunks_exact(stride).map(element).collect()
}

/// A new fixed-size array of the first `N` elements in `src`.
#[inline(always)]
pub fn array_by_hand<T, const N: usize>(src: &[u8], stride: usize, element: impl Fn(&[u8]) -> T) -> [T; N] {
    core::array::from_fn(|i| element(&src[i * stride..(i + 1) * stride]))
}

/// The same, element after element into a vector of the right capacity (a push, with its capacity check,
/// per element).
#[inline(always)]
pub fn push_by_hand<T>(src: &[u8], stride: usize, element: impl Fn(&[u8]) -> T) -> Vec<T> {
    let mut out = Vec::with_capacity(src.len() / stride);
    for s in src.chunks_exact(stride) {
        out.push(element(s));
    }
    out
}

/// The reverse of [`write_particles_by_hand`], into an existing value of the right length.
pub fn read_particles_by_hand(src: &[u8], value: &mut Particles) {
    let (head, body) = src.split_at(PARTICLES_HEADER);
    value.time = get(head, 0);
    for (s, p) in body.chunks_exact(PARTICLE_STRIDE).zip(&mut value.particles) {
        *p = particle_by_hand(s);
    }
}

/// A new value from the bytes, element after element into a vector of the right capacity: what a
/// hand-written `create` would do.
pub fn create_particles_by_hand(src: &[u8]) -> Particles {
    let (head, body) = src.split_at(PARTICLES_HEADER);
    let mut particles = Vec::with_capacity(body.len() / PARTICLE_STRIDE);
    for s in body.chunks_exact(PARTICLE_STRIDE) {
        particles.push(particle_by_hand(s));
    }
    Particles { time: get(head, 0), particles }
}

pub fn write_camera_by_hand(c: &Camera, out: &mut [u8; CAMERA_SIZE]) {
    for (m, base) in [(&c.view, 0), (&c.proj, 64)] {
        for (i, col) in m.cols.iter().enumerate() {
            let at = base + i * 16;
            put(out, at, col.x);
            put(out, at + 4, col.y);
            put(out, at + 8, col.z);
            put(out, at + 12, col.w);
        }
    }
    put(out, 128, c.eye.x);
    put(out, 132, c.eye.y);
    put(out, 136, c.eye.z);
    put(out, 140, c.time);
    put(out, 144, c.resolution.x);
    put(out, 148, c.resolution.y);
    out[152..156].copy_from_slice(&c.frame.to_le_bytes());
    out[156..160].fill(0);
}

/// A mesh vertex as a vertex buffer holds it: 12 bytes of position, a packed normal, texture coordinates and
/// an 8-bit colour, packed without padding (stride 28). `repr(C)`, as a user who wants speed writes it: its
/// memory is then the buffer's bytes, and bufkit copies a slice of them as one block.
#[repr(C)]
#[derive(bufkit::VertexLayout, Clone, Copy, Debug, PartialEq)]
pub struct MeshVertex {
    pub position: Vec3<f32>,
    pub normal: bufkit::vertex::Snorm8x4,
    pub uv: [f32; 2],
    pub color: bufkit::vertex::Unorm8x4,
}

/// The same vertex without `repr(C)`: the compiler puts the byte-sized fields last in memory, so bufkit
/// writes it field by field.
#[derive(bufkit::VertexLayout, Clone, Copy, Debug, PartialEq)]
pub struct MeshVertexRust {
    pub position: Vec3<f32>,
    pub normal: bufkit::vertex::Snorm8x4,
    pub uv: [f32; 2],
    pub color: bufkit::vertex::Unorm8x4,
}

impl From<&MeshVertex> for MeshVertexRust {
    fn from(v: &MeshVertex) -> Self {
        MeshVertexRust { position: v.position, normal: v.normal, uv: v.uv, color: v.color }
    }
}

/// The same vertex as a wgpu program writes it by hand: a `repr(C)` twin whose memory is the buffer.
#[repr(C)]
#[derive(bytemuck::Pod, bytemuck::Zeroable, Clone, Copy, Debug, PartialEq)]
pub struct MeshVertexPod {
    pub position: [f32; 3],
    pub normal: [i8; 4],
    pub uv: [f32; 2],
    pub color: [u8; 4],
}

impl From<&MeshVertex> for MeshVertexPod {
    fn from(v: &MeshVertex) -> Self {
        MeshVertexPod { position: v.position.to_array(), normal: v.normal.0, uv: v.uv, color: v.color.0 }
    }
}
