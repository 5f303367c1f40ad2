//! The `ShaderType`, `WgslStruct` and `VertexLayout` derives. All of the work happens in `bufkit_derive_impl`; this crate
//! only registers the derives with the compiler and names the runtime library's root path.

extern crate proc_macro;

use proc_macro::TokenStream;

/// Derives the layout metadata, the layout checks and the buffer I/O of a struct with named fields.
///
/// The struct gets the layout WGSL gives the same struct: `ShaderType` (its `METADATA`: alignment, every
/// field's offset and the padding after it, minimum size; and the uniform address space's checks),
/// `WriteInto`, `ReadFrom` and `CreateFrom`, and `ShaderSize`, or `CalculateSizeFor` when it ends in a
/// runtime-sized array. Every field's type must implement `ShaderType` (scalars `f32`, `i32`, `u32`, the
/// atomics, bufkit's vectors and matrices, fixed arrays, other derived structs; with bufkit's `glam` and
/// `mint` features, those crates' vectors and matrices). A type parameter that types a field, or an array's
/// elements, needs both bounds on the struct: `struct Pair<T: ShaderType + ShaderSize> { a: T, b: T }`.
///
/// # Field attributes
///
/// | attribute | WGSL | meaning |
/// |---|---|---|
/// | `#[shader(align(N))]` | `@align(N)` | the field starts at a multiple of `N`, a power of two at least the type's alignment |
/// | `#[shader(size(N))]` | `@size(N)` | the field takes `N` bytes, at least its type's size; the rest is padding |
/// | `#[shader(size(runtime))]` | `array<T>` | last field only: a runtime-sized array (`Vec<T>`, `[T]`, or `&[T]` to write borrowed items) |
///
/// A field of type `ArrayLength` holds the number of elements of the runtime-sized array (a `u32`, written
/// and read by the buffers).
///
/// # Struct attributes
///
/// `#[shader(crate = "::my_engine::bufkit")]` names the path of bufkit for the derived code (the default is
/// `::bufkit`), for a crate that depends on bufkit under another name or reaches it through a crate that
/// re-exports it. `WgslStruct` reads the same attribute.
///
/// # Example
///
/// ```
/// use bufkit::{ArrayLength, CalculateSizeFor, ShaderType, StorageBuffer, UniformBuffer, Vec2, Vec3, Vec4};
///
/// // struct Light { position: vec3<f32>, @align(16) color: vec3<f32>, @size(16) range: f32 }
/// #[derive(ShaderType, Debug, Clone, PartialEq)]
/// struct Light {
///     position: Vec3<f32>,
///     #[shader(align(16))]
///     color: Vec3<f32>,
///     #[shader(size(16))]
///     range: f32,
/// }
///
/// // struct Scene { ambient: vec4<f32>, uv_scale: vec2<f32>, count: u32, lights: array<Light> }
/// #[derive(ShaderType, Debug, PartialEq)]
/// struct Scene {
///     ambient: Vec4<f32>,
///     uv_scale: Vec2<f32>,
///     count: ArrayLength,
///     #[shader(size(runtime))]
///     lights: Vec<Light>,
/// }
///
/// let light = Light::METADATA;
/// assert_eq!((light.offset(0), light.offset(1), light.offset(2)), (0, 16, 28));
/// assert_eq!((light.alignment().get(), light.min_size().get()), (16, 48));
///
/// let scene = Scene::METADATA;
/// assert_eq!((scene.offset(2), scene.offset(3)), (24, 32));
/// assert_eq!(Scene::calculate_size_for(10).get(), 32 + 10 * 48);
///
/// let lamp = Light { position: Vec3::new(0.0, 4.0, 0.0), color: Vec3::new(1.0, 0.9, 0.8), range: 10.0 };
/// let mut uniform = UniformBuffer::new(Vec::new());
/// uniform.write(&lamp)?; // the uniform rules hold: checked when the type is first used
///
/// let value = Scene { ambient: Vec4::new(0.1, 0.1, 0.1, 1.0), uv_scale: Vec2::new(1.0, 1.0), count: ArrayLength,
///     lights: vec![lamp.clone(); 2] };
/// let mut storage = StorageBuffer::new(Vec::new());
/// storage.write(&value)?;
/// assert_eq!(storage.as_ref().len(), 32 + 2 * 48);
/// assert_eq!(storage.as_ref()[24], 2); // the count, written from the array's length
/// assert_eq!(storage.create::<Scene>()?, value);
/// # Ok::<(), bufkit::Error>(())
/// ```
///
/// Attribute values and layouts that WGSL rejects do not compile, with the error at the field:
///
/// ```compile_fail
/// #[derive(bufkit::ShaderType)]
/// struct S {
///     #[shader(align(2))] // below the alignment of vec3<f32> (16)
///     v: bufkit::Vec3<f32>,
/// }
/// ```
///
/// ```compile_fail
/// #[derive(bufkit::ShaderType)]
/// struct S {
///     #[shader(size(runtime))] // only the last field can be runtime-sized
///     items: Vec<u32>,
///     after: u32,
/// }
/// ```
#[proc_macro_derive(ShaderType, attributes(shader))]
pub fn derive_shader_type(input: TokenStream) -> TokenStream {
    let root: TokenStream = "::bufkit".parse().unwrap();
    bufkit_derive_impl::derive_shader_type(input, root)
}

/// Derives the struct's WGSL declaration: its name, and its members in order with their `@align(N)` and
/// `@size(N)` as the `#[shader(...)]` attributes give them. Goes with `ShaderType`. Names that WGSL does not
/// take (its keywords and reserved words, names starting with `__`) are an error at the name, and so is a
/// type or const parameter (WGSL has no generics; lifetimes are fine). `#[wgsl(name = "target_")]` on the
/// struct or a field gives it another name in WGSL, so that a field called `target` keeps its name in Rust.
/// See `bufkit::WgslStruct`.
#[proc_macro_derive(WgslStruct, attributes(shader, wgsl))]
pub fn derive_wgsl_struct(input: TokenStream) -> TokenStream {
    let root: TokenStream = "::bufkit".parse().unwrap();
    bufkit_derive_impl::derive_wgsl_struct(input, root)
}

/// Derives a vertex buffer's layout for a struct whose values are the buffer's elements: per field in order
/// a vertex format from its type, an offset packed by WebGPU's rules and a shader location; the stride, the
/// step mode; the code that writes a slice of values at that stride; and the shader's input struct. See
/// `bufkit::VertexLayout` and the `bufkit::vertex` module.
///
/// | attribute | on | meaning |
/// |---|---|---|
/// | `#[vertex(instance)]` | the struct | one element per instance (else per vertex) |
/// | `#[vertex(location(N))]` | the struct | the first field's location (else 0), for a buffer after another |
/// | `#[vertex(location(N))]` | a field | this field's location; the fields after it count on from it |
/// | `#[vertex(crate = "path")]` | the struct | the path of bufkit (else `::bufkit`; a `#[shader(crate = "...")]` serves too) |
/// | `#[wgsl(name = "...")]` | the struct or a field | its name in the shader's input struct, as for `WgslStruct` |
///
/// Two fields at one location are an error at the second, and so is a field type without a vertex format.
///
/// ```
/// use bufkit::{Vec3, VertexLayout};
///
/// #[derive(VertexLayout)]
/// #[vertex(instance, location(2))]
/// struct Instance {
///     offset: Vec3<f32>,   // location 2, offset 0
///     #[vertex(location(5))]
///     color: [u8; 4],      // location 5, offset 12
/// }
///
/// assert_eq!(Instance::LAYOUT.array_stride, 16);
/// assert_eq!(Instance::LAYOUT.attributes[1].shader_location, 5);
/// ```
///
/// ```compile_fail
/// #[derive(bufkit::VertexLayout)]
/// struct V {
///     a: f32,
///     #[vertex(location(0))] // location 0 is `a`'s
///     b: f32,
/// }
/// ```
#[proc_macro_derive(VertexLayout, attributes(vertex, wgsl))]
pub fn derive_vertex_layout(input: TokenStream) -> TokenStream {
    let root: TokenStream = "::bufkit".parse().unwrap();
    bufkit_derive_impl::derive_vertex_layout(input, root)
}
