//! Vertex buffers from Rust structs: each field's vertex format, its offset and its shader location, the
//! buffer's stride and step mode, the packed bytes, and the shader's vertex input struct.
//!
//! [`#[derive(VertexLayout)]`](derive@crate::VertexLayout) on a struct with named fields gives it
//! [`VertexLayout`]: its [`VertexBufferLayout`] (`LAYOUT`), which holds, for every field in order, a
//! [`VertexFormat`] taken from the field's type, an offset packed by WebGPU's rules (each a multiple of
//! the smaller of 4 and the format's size; the stride a multiple of 4), and a shader location (from 0, or
//! from the struct's `#[vertex(location(N))]`, each field one more than the field before unless it names
//! its own). [`vertex_bytes`] and [`write_vertices`] write a slice of vertices at that stride, and
//! [`WgslDeclarations::add_vertex`](crate::WgslDeclarations::add_vertex) the shader's input struct, each
//! member with its `@location(n)` and the type the shader reads the format as.
//!
//! ```
//! use bufkit::vertex::Unorm8x4;
//! use bufkit::{Vec2, Vec3, VertexFormat, VertexLayout, VertexStepMode};
//!
//! #[derive(VertexLayout)]
//! struct Vertex {
//!     position: Vec3<f32>, // location 0, offset 0, Float32x3
//!     uv: [f32; 2],        // location 1, offset 12, Float32x2
//!     color: Unorm8x4,     // location 2, offset 20, Unorm8x4 (the shader reads a vec4<f32>)
//! }
//!
//! #[derive(VertexLayout)]
//! #[vertex(instance, location(3))] // a second buffer: one element per instance, locations from 3
//! struct Instance {
//!     offset: Vec2<f32>,
//!     #[vertex(location(8))]
//!     scale: f32,
//! }
//!
//! let layout = Vertex::LAYOUT;
//! assert_eq!(layout.array_stride, 24);
//! assert_eq!(layout.attributes[2].format, VertexFormat::Unorm8x4);
//! assert_eq!((layout.attributes[2].offset, layout.attributes[2].shader_location), (20, 2));
//! assert_eq!(Instance::LAYOUT.step_mode, VertexStepMode::Instance);
//! assert_eq!(Instance::LAYOUT.attributes[1].shader_location, 8);
//!
//! let bytes = bufkit::vertex_bytes(&[Vertex {
//!     position: Vec3::new(1.0, 2.0, 3.0),
//!     uv: [0.5, 1.0],
//!     color: Unorm8x4::from([1.0, 0.5, 0.0, 1.0]),
//! }]);
//! assert_eq!(bytes.len(), 24);
//! assert_eq!(bytes[20..], [255, 128, 0, 255]);
//!
//! let wgsl = bufkit::WgslDeclarations::new().with_vertex::<Vertex>().with_vertex::<Instance>().to_string();
//! assert!(wgsl.starts_with("struct Vertex {\n    @location(0) position: vec3<f32>,\n"));
//! assert!(wgsl.contains("    @location(2) color: vec4<f32>,\n"));
//! ```
//!
//! A `#[repr(C)]` struct whose fields the vertex rules pack without padding, of the types below other than
//! references and glam's `Vec3A`, has its buffer's bytes as its memory: the writers copy a slice of them as
//! one block. Other structs are written field by field, to the same bytes.
//!
//! The field types and their formats:
//!
//! | Rust | format | the shader reads |
//! |---|---|---|
//! | `f32`, `[f32; N]`, `Vec2<f32>` … `Vec4<f32>`, glam's `Vec2` … `Vec4`, mint's vectors | `float32`, `float32xN` | `f32`, `vecN<f32>` |
//! | `u32`, `i32`, their arrays `[u32; N]` and vectors (glam's `UVec*`, `IVec*`) | `uint32xN`, `sint32xN` | `u32`, `vecN<u32>`, `i32`, `vecN<i32>` |
//! | `u8`, `[u8; 2]`, `[u8; 4]`, `i8`, `[i8; 2]`, `[i8; 4]` | `uint8`, `uint8x2`, … `sint8x4` | `u32`, `vecN<u32>`, `i32`, … |
//! | `u16`, `[u16; 2]`, `[u16; 4]`, `i16`, `[i16; 2]`, `[i16; 4]` | `uint16`, … `sint16x4` | `u32`, `vecN<u32>`, `i32`, … |
//! | [`Unorm8`], [`Unorm8x2`], [`Unorm8x4`], [`Snorm8`] … [`Snorm16x4`] | `unorm8`, … `snorm16x4` | `f32`, `vecN<f32>` |
//! | [`Float16`], [`Float16x2`], [`Float16x4`] | `float16`, `float16x2`, `float16x4` | `f32`, `vecN<f32>` |
//! | [`Unorm10_10_10_2`], [`Unorm8x4Bgra`] | `unorm10-10-10-2`, `unorm8x4-bgra` | `vec4<f32>` |
//!
//! Vertex formats have no three-component 8- or 16-bit form: `[u8; 3]` is an error at the field, as is
//! every type without a format (`bool`, `f64`, a matrix, a struct).

use alloc::vec::Vec;
use core::fmt;
use core::marker::PhantomData;

mod formats;

pub use formats::{
    Float16, Float16x2, Float16x4, Snorm16, Snorm16x2, Snorm16x4, Snorm8, Snorm8x2, Snorm8x4, Unorm10_10_10_2, Unorm16,
    Unorm16x2, Unorm16x4, Unorm8, Unorm8x2, Unorm8x4, Unorm8x4Bgra,
};

macro_rules! formats {
    ($($name:ident = $webgpu:literal, $size:literal, $wgsl:literal;)*) => {
        /// A vertex attribute's format: how the shader reads the attribute's bytes (WebGPU's
        /// `GPUVertexFormat`).
        #[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
        #[non_exhaustive]
        pub enum VertexFormat {
            $(
                #[doc = concat!("`", $webgpu, "`: ", $size, " bytes, read as `", $wgsl, "`.")]
                $name,
            )*
        }

        impl VertexFormat {
            /// Every format, in WebGPU's order.
            pub const ALL: &'static [VertexFormat] = &[$(VertexFormat::$name),*];

            /// The format's size in bytes.
            pub const fn size(self) -> u64 {
                match self { $(VertexFormat::$name => $size,)* }
            }

            /// The format's WebGPU name (`"float32x3"`, `"unorm10-10-10-2"`).
            pub const fn webgpu_name(self) -> &'static str {
                match self { $(VertexFormat::$name => $webgpu,)* }
            }

            /// The WGSL type the shader reads the attribute as (`vec4<f32>` for `unorm8x4`).
            pub const fn wgsl_type(self) -> &'static str {
                match self { $(VertexFormat::$name => $wgsl,)* }
            }
        }
    };
}

// Tables, laid out by hand.
#[rustfmt::skip]
formats! {
    Uint8 = "uint8", 1, "u32";
    Uint8x2 = "uint8x2", 2, "vec2<u32>";
    Uint8x4 = "uint8x4", 4, "vec4<u32>";
    Sint8 = "sint8", 1, "i32";
    Sint8x2 = "sint8x2", 2, "vec2<i32>";
    Sint8x4 = "sint8x4", 4, "vec4<i32>";
    Unorm8 = "unorm8", 1, "f32";
    Unorm8x2 = "unorm8x2", 2, "vec2<f32>";
    Unorm8x4 = "unorm8x4", 4, "vec4<f32>";
    Snorm8 = "snorm8", 1, "f32";
    Snorm8x2 = "snorm8x2", 2, "vec2<f32>";
    Snorm8x4 = "snorm8x4", 4, "vec4<f32>";
    Uint16 = "uint16", 2, "u32";
    Uint16x2 = "uint16x2", 4, "vec2<u32>";
    Uint16x4 = "uint16x4", 8, "vec4<u32>";
    Sint16 = "sint16", 2, "i32";
    Sint16x2 = "sint16x2", 4, "vec2<i32>";
    Sint16x4 = "sint16x4", 8, "vec4<i32>";
    Unorm16 = "unorm16", 2, "f32";
    Unorm16x2 = "unorm16x2", 4, "vec2<f32>";
    Unorm16x4 = "unorm16x4", 8, "vec4<f32>";
    Snorm16 = "snorm16", 2, "f32";
    Snorm16x2 = "snorm16x2", 4, "vec2<f32>";
    Snorm16x4 = "snorm16x4", 8, "vec4<f32>";
    Float16 = "float16", 2, "f32";
    Float16x2 = "float16x2", 4, "vec2<f32>";
    Float16x4 = "float16x4", 8, "vec4<f32>";
    Float32 = "float32", 4, "f32";
    Float32x2 = "float32x2", 8, "vec2<f32>";
    Float32x3 = "float32x3", 12, "vec3<f32>";
    Float32x4 = "float32x4", 16, "vec4<f32>";
    Uint32 = "uint32", 4, "u32";
    Uint32x2 = "uint32x2", 8, "vec2<u32>";
    Uint32x3 = "uint32x3", 12, "vec3<u32>";
    Uint32x4 = "uint32x4", 16, "vec4<u32>";
    Sint32 = "sint32", 4, "i32";
    Sint32x2 = "sint32x2", 8, "vec2<i32>";
    Sint32x3 = "sint32x3", 12, "vec3<i32>";
    Sint32x4 = "sint32x4", 16, "vec4<i32>";
    Unorm10_10_10_2 = "unorm10-10-10-2", 4, "vec4<f32>";
    Unorm8x4Bgra = "unorm8x4-bgra", 4, "vec4<f32>";
}

impl VertexFormat {
    /// The alignment WebGPU asks of the attribute's offset: the smaller of 4 and the format's size.
    pub const fn offset_alignment(self) -> u64 {
        let size = self.size();
        if size < 4 {
            size
        } else {
            4
        }
    }
}

impl fmt::Display for VertexFormat {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(self.webgpu_name())
    }
}

/// How often a vertex buffer moves on to its next element: per vertex or per instance (WebGPU's
/// `GPUVertexStepMode`).
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
pub enum VertexStepMode {
    /// One element per vertex (the default).
    #[default]
    Vertex,
    /// One element per instance: `#[vertex(instance)]` on the struct.
    Instance,
}

/// One attribute of a vertex buffer's element: its format, its byte offset in the element and the shader
/// location it feeds (WebGPU's `GPUVertexAttribute`).
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct VertexAttribute {
    /// How the shader reads it.
    pub format: VertexFormat,
    /// Its offset in the element, a multiple of [`VertexFormat::offset_alignment`].
    pub offset: u64,
    /// The `@location(n)` of the shader's input it feeds.
    pub shader_location: u32,
}

/// A vertex buffer's layout: the stride between elements, the step mode and the attributes (WebGPU's
/// `GPUVertexBufferLayout`), the plain form of `wgpu::VertexBufferLayout<'static>`.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct VertexBufferLayout {
    /// The bytes from one element to the next, a multiple of 4.
    pub array_stride: u64,
    /// Per vertex or per instance.
    pub step_mode: VertexStepMode,
    /// One per field of the struct, in field order.
    pub attributes: &'static [VertexAttribute],
}

/// A struct whose values are the elements of a vertex buffer: `#[derive(VertexLayout)]`.
///
/// The derive computes nothing itself: each field's format comes from its type ([`VertexAttributeType`]),
/// and the offsets and the stride from the formats, in constant evaluation.
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no vertex buffer layout",
    label = "not a `VertexLayout`",
    note = "a struct gets its vertex buffer layout from `#[derive(VertexLayout)]`"
)]
pub trait VertexLayout: Sized {
    /// The attributes, one per field in field order.
    const ATTRIBUTES: &'static [VertexAttribute];
    /// Per vertex, or per instance with `#[vertex(instance)]`.
    const STEP_MODE: VertexStepMode;
    /// The layout: stride, step mode and attributes, for the render pipeline's vertex state.
    const LAYOUT: VertexBufferLayout = VertexBufferLayout {
        array_stride: array_stride(Self::ATTRIBUTES),
        step_mode: Self::STEP_MODE,
        attributes: Self::ATTRIBUTES,
    };
    /// The name of the shader's input struct.
    #[doc(hidden)]
    const WGSL_NAME: &'static str;
    /// The input struct's member names, one per attribute.
    #[doc(hidden)]
    const WGSL_MEMBERS: &'static [&'static str];

    /// Hands each field to `out` with its attribute's offset: the writers give an element's bytes (whose
    /// padding they have zeroed) to write into, or a check of whether the vertex's memory already is them.
    #[doc(hidden)]
    fn write_vertex<'v>(&'v self, out: &mut impl VertexOut<'v>);

    /// Calls `V::visit` with the number of attributes as a constant.
    #[doc(hidden)]
    fn visit_attributes<V: AttributeVisitor>() -> V::Output;
}

/// What the derive's `visit_attributes` calls: code that needs the number of attributes as a constant
/// (an array of them made in constant evaluation, as the `wgpu` feature's conversion does).
#[doc(hidden)]
pub trait AttributeVisitor {
    type Output;
    fn visit<V: VertexLayout, const N: usize>() -> Self::Output;
}

/// A type that is one attribute of a vertex: it has a [`VertexFormat`] and writes its bytes in it.
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no vertex format",
    label = "not a `VertexAttributeType`",
    note = "vertex attributes are `f32`, `u32`, `i32`, their arrays `[T; 2]` to `[T; 4]` and bufkit's or glam's or \
            mint's vectors; `u8`, `i8`, `u16`, `i16` and their arrays of 2 or 4; and bufkit's packed types in \
            `bufkit::vertex` (`Unorm8x4`, `Snorm16x2`, `Float16x4`, `Unorm10_10_10_2`, …)",
    note = "use `u32` for `bool`, `f32` for `f64`, `[u8; 4]` or `Unorm8x4` for three bytes (vertex formats have \
            no 8- or 16-bit three-component form), and a field per column for a matrix"
)]
pub trait VertexAttributeType {
    /// The format the shader reads it in.
    const FORMAT: VertexFormat;
    /// Whether the value's memory is its format's bytes: only this crate's own types can say so.
    #[doc(hidden)]
    const SAME_BYTES: Option<SameBytes<Self>> = None;
    /// Writes the value into `out`, which is `FORMAT.size()` bytes long.
    fn write_attribute(&self, out: &mut [u8]);
}

/// The stride of a buffer whose elements hold `attributes`: the end of the furthest, rounded up to 4.
pub const fn array_stride(attributes: &[VertexAttribute]) -> u64 {
    let mut end = 0;
    let mut i = 0;
    while i < attributes.len() {
        let a = attributes[i];
        let e = a.offset + a.format.size();
        if e > end {
            end = e;
        }
        i += 1;
    }
    end.div_ceil(4) * 4
}

/// The attributes of a struct's fields: `formats` in field order, each at the next offset its format's
/// alignment allows, with the given locations. The derive calls it.
#[doc(hidden)]
pub const fn vertex_attributes<const N: usize>(
    formats: [VertexFormat; N],
    locations: [u32; N],
) -> [VertexAttribute; N] {
    let mut out = [VertexAttribute { format: VertexFormat::Float32, offset: 0, shader_location: 0 }; N];
    let mut offset: u64 = 0;
    let mut i = 0;
    while i < N {
        let align = formats[i].offset_alignment();
        offset = offset.div_ceil(align) * align;
        out[i] = VertexAttribute { format: formats[i], offset, shader_location: locations[i] };
        offset += formats[i].size();
        i += 1;
    }
    out
}

/// The format of a field's type; the derive calls it at the field's type, where a type without one is an
/// error.
#[doc(hidden)]
pub const fn vertex_format<T: VertexAttributeType + ?Sized>() -> VertexFormat {
    T::FORMAT
}

/// Evidence that a type's memory is its vertex format's bytes on a little-endian target: every byte
/// initialised, no pointer and nothing a shared reference lets change, the components in order as
/// `write_attribute` writes them. Only this crate makes one, for its own padding-free types and the math
/// crates' vectors of 4-byte components; a `VertexAttributeType` written elsewhere can name none for its type.
#[doc(hidden)]
pub struct SameBytes<T: ?Sized>(PhantomData<T>);

impl<T: VertexAttributeType> SameBytes<T> {
    /// The evidence for a type that the caller knows to be such; none when the type's size is not its
    /// format's (a vector with a padding lane).
    pub(crate) const fn new() -> Option<Self> {
        if core::mem::size_of::<T>() as u64 == T::FORMAT.size() {
            Some(SameBytes(PhantomData))
        } else {
            None
        }
    }
}

mod sealed {
    pub trait Sealed {}
}

/// What a vertex's `write_vertex` hands its fields to: each field is borrowed for as long as the vertex
/// is, so that only places inside the vertex (or outside every vertex, as statics are) can be handed.
/// Implemented by this crate only.
#[doc(hidden)]
pub trait VertexOut<'v>: sealed::Sealed {
    /// Takes one field, the attribute at `offset` of the element.
    fn attribute<T: VertexAttributeType>(&mut self, value: &'v T, offset: u64);
}

/// One element's bytes: the attributes are written into it.
struct ElementBytes<'a>(&'a mut [u8]);

impl sealed::Sealed for ElementBytes<'_> {}

impl<'v> VertexOut<'v> for ElementBytes<'_> {
    #[inline(always)]
    fn attribute<T: VertexAttributeType>(&mut self, value: &'v T, offset: u64) {
        let start = offset as usize;
        value.write_attribute(&mut self.0[start..start + T::FORMAT.size() as usize]);
    }
}

/// Follows the places one vertex hands out, relative to the vertex's address: they must lie one after the
/// other from the vertex's first byte, each of a type whose memory is its format's bytes and at the
/// offset its attribute is written at. It takes only places borrowed for `'v`, the whole borrow of the
/// vertices.
struct Tiling<'v> {
    base: usize,
    end: usize,
    same: bool,
    vertices: PhantomData<&'v ()>,
}

impl sealed::Sealed for Tiling<'_> {}

impl<'v> VertexOut<'v> for Tiling<'v> {
    #[inline(always)]
    fn attribute<T: VertexAttributeType>(&mut self, value: &'v T, offset: u64) {
        let at = (value as *const T as usize).wrapping_sub(self.base);
        self.same &= T::SAME_BYTES.is_some() && at == self.end && offset == at as u64;
        self.end = at.wrapping_add(core::mem::size_of::<T>());
    }
}

/// Writes one attribute at `offset` of an element; the derive's `write_vertex` calls it per field.
#[doc(hidden)]
#[inline(always)]
pub fn write_attribute<'v, T: VertexAttributeType, O: VertexOut<'v>>(value: &'v T, out: &mut O, offset: u64) {
    out.attribute(value, offset)
}

/// The memory of `vertices`, when it already is their vertex buffer's bytes: every vertex hands out, in
/// order, places that fill it without gap or overlap, each of a type whose memory is its format's bytes
/// and at the offset its attribute is written at, and the stride is the vertex's size. A `#[repr(C)]`
/// struct of such types packed by the vertex rules is one; other structs are written field by field.
#[inline]
fn vertex_memory<'v, V: VertexLayout>(vertices: &'v [V]) -> Option<&'v [u8]> {
    let size = core::mem::size_of::<V>();
    if cfg!(not(target_endian = "little")) || size as u64 != V::LAYOUT.array_stride {
        return None;
    }
    // Every vertex is asked, not one for all: what the places tell is about the vertex they lie in. For a
    // derived struct the offsets are constants and the whole pass folds away.
    let filled = vertices.iter().all(|v: &'v V| {
        let mut t: Tiling<'v> = Tiling { base: v as *const V as usize, end: 0, same: true, vertices: PhantomData };
        v.write_vertex(&mut t);
        t.same && t.end == size
    });
    if !filled {
        return None;
    }
    // SAFETY: safe code can only hand `write_vertex` references to real places of their types, here
    // borrowed for all of `'v` (`Tiling<'v>`), and no place of another allocation lies inside a vertex. So
    // every byte of every vertex lies in one of the places `Tiling` found: a value of a type that this crate
    // knows to have every byte initialised and no interior mutability (`SameBytes`), which its shared
    // reference keeps unchanged for all of `'v` (a cell's contents that a cell's own API hands out for `'v`
    // too). The bytes are thus initialised and unchanged while the returned slice lives, and `u8` asks for
    // no alignment.
    #[allow(unsafe_code)]
    let bytes =
        unsafe { core::slice::from_raw_parts(vertices.as_ptr().cast::<u8>(), core::mem::size_of_val(vertices)) };
    Some(bytes)
}

/// Whether [`write_vertices`] and [`write_vertices_into`] copy `vertices` as one block (their memory is
/// their buffer bytes) rather than field by field.
#[doc(hidden)]
pub fn writes_as_block<V: VertexLayout>(vertices: &[V]) -> bool {
    vertex_memory(vertices).is_some()
}

/// Appends `vertices` to `out` as a vertex buffer's bytes: one element per vertex at `V::LAYOUT`'s stride,
/// each attribute at its offset in its format, padding zeroed.
///
/// A `#[repr(C)]` struct whose fields are packed by the vertex rules (no padding) and of types whose
/// memory is their format's bytes (`f32`, vectors, arrays, bufkit's packed types) is copied as one block;
/// other structs are written field by field, to the same bytes.
#[inline]
pub fn write_vertices<V: VertexLayout>(vertices: &[V], out: &mut Vec<u8>) {
    match vertex_memory(vertices) {
        Some(bytes) => out.extend_from_slice(bytes),
        None => write_vertices_field_by_field(vertices, out),
    }
}

/// [`write_vertices`] as it writes a struct that is not copied as one block: each element zeroed, then
/// each attribute written.
#[doc(hidden)]
#[inline]
pub fn write_vertices_field_by_field<V: VertexLayout>(vertices: &[V], out: &mut Vec<u8>) {
    // A block of elements at a time: its bytes are zeroed while they are in the cache, and then the
    // attributes written over them, so that the buffer's memory sees one pass, as a copy makes.
    const BLOCK: usize = 4096;
    let stride = V::LAYOUT.array_stride as usize;
    out.reserve(vertices.len().saturating_mul(stride));
    for group in vertices.chunks((BLOCK / stride).max(1)) {
        let start = out.len();
        out.resize(start + group.len() * stride, 0);
        for (element, v) in out[start..].chunks_exact_mut(stride).zip(group) {
            v.write_vertex(&mut ElementBytes(element));
        }
    }
}

/// Writes `vertices` into `out` from its start, one element per vertex at `V::LAYOUT`'s stride, padding
/// zeroed: for a mapped buffer or a `Vec` kept from frame to frame. Bytes after the last element are left as
/// they are. A `#[repr(C)]` struct is copied as one block, as with [`write_vertices`].
///
/// # Errors
/// [`Error::BufferTooSmall`](crate::Error::BufferTooSmall) when `out` holds fewer bytes than the elements,
/// and then `out` is left as it was.
#[inline]
pub fn write_vertices_into<V: VertexLayout>(vertices: &[V], out: &mut [u8]) -> Result<(), crate::Error> {
    let stride = V::LAYOUT.array_stride as usize;
    let needed = (vertices.len() as u64).saturating_mul(stride as u64);
    if needed > out.len() as u64 {
        return Err(crate::Error::BufferTooSmall { expected: needed, found: out.len() as u64 });
    }
    if let Some(bytes) = vertex_memory(vertices) {
        out[..bytes.len()].copy_from_slice(bytes);
        return Ok(());
    }
    // A layout whose attributes fill its elements has no padding to zero.
    let packed = const { packed_size(V::ATTRIBUTES) == V::LAYOUT.array_stride };
    for (element, v) in out.chunks_exact_mut(stride).zip(vertices) {
        if !packed {
            element.fill(0);
        }
        v.write_vertex(&mut ElementBytes(element));
    }
    Ok(())
}

/// The bytes the attributes themselves take.
const fn packed_size(attributes: &[VertexAttribute]) -> u64 {
    let mut size = 0;
    let mut i = 0;
    while i < attributes.len() {
        size += attributes[i].format.size();
        i += 1;
    }
    size
}

/// The bytes of a vertex buffer holding `vertices`, for `queue.write_buffer` or a buffer's initial contents.
pub fn vertex_bytes<V: VertexLayout>(vertices: &[V]) -> Vec<u8> {
    let mut out = Vec::new();
    write_vertices(vertices, &mut out);
    out
}

/// The WGSL input struct of `V`: a member per attribute, with its location and the format's shader type.
pub(crate) fn input_declaration<V: VertexLayout>() -> alloc::string::String {
    use fmt::Write;
    let mut out = alloc::string::String::new();
    let _ = writeln!(out, "struct {} {{", V::WGSL_NAME);
    for (a, name) in V::ATTRIBUTES.iter().zip(V::WGSL_MEMBERS) {
        let _ = writeln!(out, "    @location({}) {}: {},", a.shader_location, name, a.format.wgsl_type());
    }
    out.push_str("}\n");
    out
}

/// The WGSL input struct of `V` alone, for a vertex shader's argument (`@vertex fn main(in: Vertex)`);
/// [`WgslDeclarations::add_vertex`](crate::WgslDeclarations::add_vertex) adds it beside other structs.
pub fn wgsl_vertex_input<V: VertexLayout>() -> alloc::string::String {
    input_declaration::<V>()
}
