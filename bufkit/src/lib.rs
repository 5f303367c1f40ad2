//! WGSL buffer layouts for Rust structs.
//!
//! **The derive.** [`#[derive(ShaderType)]`](derive@ShaderType) on a struct gives it, at compile time, the
//! layout that WGSL gives the same struct in a storage or uniform buffer: its alignment, every field's offset
//! and the padding after it, its minimum size, checks of the `#[shader(align(N))]`, `#[shader(size(N))]`
//! and `#[shader(size(runtime))]` attributes and of the uniform address space's rules, and code that writes
//! the struct into a byte buffer and reads it back.
//!
//! **The buffers.** Values go into a [`StorageBuffer`] or a [`UniformBuffer`] (one value at offset 0), or a
//! [`DynamicStorageBuffer`] or [`DynamicUniformBuffer`] (several, at aligned dynamic offsets), over a
//! `Vec<u8>` (which grows) or a `[u8; N]` / `&mut [u8]` (which do not). Every buffer is an `AsRef<[u8]>`;
//! [`to_bytes`] and [`from_bytes`] go from a value to its bytes and back in one line.
//!
//! **The types.** Everything WGSL can share with the host implements [`ShaderType`]: `f32`, `i32`, `u32`, the
//! atomics `AtomicU32` and `AtomicI32`, the vectors [`Vec2`], [`Vec3`], [`Vec4`], the matrices [`Mat2x2`] to
//! [`Mat4x4`], fixed arrays `[T; N]`, runtime-sized arrays `Vec<T>`, `[T]` and `&[T]` (written only),
//! [`ArrayLength`], and derived structs. With the cargo features of the math crates the vector and matrix
//! types of those crates implement it too: `mint` (0.5.7 on), and one feature per release line of glam, whose
//! 0.x releases are incompatible with each other: `glam` (0.34; also named `glam-0.34`, which stays with 0.34 when `glam` moves on), `glam-0.33`, `glam-0.32`, `glam-0.31`,
//! `glam-0.30`, `glam-0.29`. Enable the one of the glam your crate depends on (several may be on at once).
//!
//! **The shader's side.** [`#[derive(WgslStruct)]`](derive@WgslStruct) beside `ShaderType` gives the
//! struct its WGSL declaration, which [`wgsl_declarations`] writes with the declarations of the structs it
//! uses, for the shader's source; with the cargo feature `naga`, `bufkit::naga::check` holds a shader's
//! struct, and every struct it reaches, to the Rust types in a unit test, by naga's own layout of the shader.
//!
//! **Vertex buffers.** [`#[derive(VertexLayout)]`](derive@VertexLayout) makes a struct the element of a vertex
//! buffer: per field a [`VertexFormat`] from its type, an offset packed by WebGPU's rules and a shader
//! location, the stride and the step mode ([`VertexLayout::LAYOUT`]); [`vertex_bytes`] writes a slice of
//! them (copied as one block when the struct is `#[repr(C)]` without padding), [`WgslDeclarations::add_vertex`]
//! the shader's input struct, and [`vertex`] has the packed formats' types. With the feature `wgpu`,
//! `bufkit::wgpu` converts the layouts to wgpu's types; with `naga`, `bufkit::naga::check_vertex` holds a
//! vertex entry point to the buffers' structs.
//!
//! **The errors.** Buffer operations never panic on bad data and never touch bytes outside the buffer: they
//! return an [`Error`] that names what was expected and what was found, and a failed write leaves the
//! buffer as it was. Layout mistakes are compile errors at the field. A type that breaks the uniform address
//! space's rules (an array stride that is no multiple of 16, say) is a fault of the program's types, not of
//! the data: a uniform buffer panics on it, naming the rule, the first time it takes the type.
//!
//! ```
//! use bufkit::{ShaderType, StorageBuffer, Vec3};
//!
//! #[derive(ShaderType, Debug, PartialEq)]
//! struct Light {
//!     position: Vec3<f32>,
//!     intensity: f32,       // packed right after the vec3, at offset 12
//!     color: Vec3<f32>,
//! }
//!
//! let m = Light::METADATA;
//! assert_eq!((m.offset(0), m.offset(1), m.offset(2)), (0, 12, 16));
//! assert_eq!((m.alignment().get(), m.min_size().get()), (16, 32));
//!
//! let light = Light { position: Vec3::new(1.0, 2.0, 3.0), intensity: 0.5, color: Vec3::new(1.0, 1.0, 1.0) };
//! let mut buffer = StorageBuffer::new(Vec::new());
//! buffer.write(&light)?;
//! assert_eq!(buffer.as_ref().len(), 32);
//! assert_eq!(buffer.create::<Light>()?, light);
//! assert_eq!(bufkit::from_bytes::<Light>(&bufkit::to_bytes(&light)?)?, light);
//! # Ok::<(), bufkit::Error>(())
//! ```
//!
//! **Further.** [`guide`]: bufkit with wgpu (binding and buffer sizes, dynamic offsets, uploads, read-back).
//! [`io`]: the writer, the reader and the buffer traits, for implementing the I/O traits or a byte buffer
//! of one's own. [`layout`]: the layout values behind `METADATA`.
//!
//! **Without std.** The default feature `std` only adds `std::error::Error` for [`Error`]; with
//! `default-features = false` the crate needs `core` and `alloc` alone (`#![no_std]` crates of types shared
//! with shader code). glam then needs a math backend of its own: enable its `libm` feature.
#![cfg_attr(not(feature = "std"), no_std)]
#![warn(missing_docs)]
// Four places hold unsafe code (viewing plain numeric values as their bytes, reading the count out of
// `round_up`'s argument in constant evaluation, making a fixed-size array's elements in place, and viewing a
// slice of vertices as its bytes once every vertex has shown that its memory is them); everything else is safe.
#![deny(unsafe_code)]

extern crate alloc;
// Lets this crate's own code and doctests name the crate as `::bufkit`, as derived code does.
extern crate self as bufkit;

mod assert;
mod buffers;
mod error;
mod traits;
mod types;
mod uniform;
pub mod vertex;
mod wgsl;

#[cfg(any(feature = "naga", feature = "naga-30"))]
pub mod naga;
// The naga of the shader check: wgpu's current line (31), or with `naga-30` alone its previous one. The check
// is written once over it; the two lines' parts that it uses are the same.
#[cfg(feature = "naga")]
use ::naga as naga_line;
#[cfg(all(feature = "naga-30", not(feature = "naga")))]
use ::naga_30 as naga_line;
#[cfg(feature = "wgpu")]
pub mod wgpu;

pub mod guide;
pub mod io;
pub mod layout;

#[doc(hidden)]
pub mod private;

pub use bufkit_derive::{ShaderType, VertexLayout, WgslStruct};

pub use buffers::{
    from_bytes, to_bytes, DynamicStorageBuffer, DynamicUniformBuffer, StorageBuffer, UniformBuffer,
    DEFAULT_DYNAMIC_ALIGNMENT,
};
pub use error::Error;
#[doc(inline)]
pub use layout::{AlignmentValue, Metadata, SizeValue, StructMetadata};
pub use traits::{CalculateSizeFor, CreateFrom, ReadFrom, RuntimeSizedArray, ShaderSize, ShaderType, WriteInto};
pub use types::{
    ArrayLength, AtomicCount, Mat2x2, Mat2x3, Mat2x4, Mat3x2, Mat3x3, Mat3x4, Mat4x2, Mat4x3, Mat4x4, Vec2, Vec3, Vec4,
};
pub use uniform::assert_uniform;
pub use vertex::{
    vertex_bytes, write_vertices, write_vertices_into, VertexAttribute, VertexAttributeType, VertexBufferLayout,
    VertexFormat, VertexLayout, VertexStepMode,
};
pub use wgsl::{wgsl_declarations, wgsl_type, WgslDeclarations, WgslMember, WgslStruct, WgslType};

// The component bound of the vectors and matrices (`f32`, `i32`, `u32`; sealed): named in bounds, never
// implemented.
#[doc(hidden)]
pub use types::Scalar;
