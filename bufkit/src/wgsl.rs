//! WGSL declarations from the Rust types, so that a shader's structs are written from the host's and cannot
//! drift from them.
//!
//! Every type bufkit supports has its WGSL spelling ([`WgslType`]); `#[derive(WgslStruct)]` beside
//! `#[derive(ShaderType)]` gives a struct its declaration ([`WgslStruct`]), and [`wgsl_declarations`] or
//! [`WgslDeclarations`] write the declarations a shader needs, each struct once, dependencies first.
//!
//! ```
//! use bufkit::{ShaderType, Vec3, WgslStruct};
//!
//! #[derive(ShaderType, WgslStruct)]
//! struct Particle {
//!     position: Vec3<f32>,
//!     #[shader(align(16))]
//!     velocity: Vec3<f32>,
//! }
//!
//! #[derive(ShaderType, WgslStruct)]
//! struct Particles {
//!     count: u32,
//!     #[shader(size(runtime))]
//!     items: Vec<Particle>,
//! }
//!
//! assert_eq!(
//!     bufkit::wgsl_declarations::<Particles>(),
//!     "struct Particle {\n    position: vec3<f32>,\n    @align(16) velocity: vec3<f32>,\n}\n\n\
//!      struct Particles {\n    count: u32,\n    items: array<Particle>,\n}\n"
//! );
//! ```
//!
//! Generic structs: WGSL has no generics, so `WgslStruct` takes a struct without type or const parameters
//! (lifetime parameters are fine) and refuses the others at their first such parameter. Declare a struct
//! with the concrete types the shader uses.

use alloc::string::String;
use alloc::vec::Vec;
use core::fmt;
use core::sync::atomic::{AtomicI32, AtomicU32};

use crate::layout::StructLayout;
use crate::types::{Mat2x2, Mat2x3, Mat2x4, Mat3x2, Mat3x3, Mat3x4, Mat4x2, Mat4x3, Mat4x4, Scalar, Vec2, Vec3, Vec4};
use crate::{ArrayLength, ShaderType};

/// A type with a WGSL spelling: `f32`, `vec3<f32>`, `mat4x3<f32>`, `array<T, N>`, `array<T>` (`Vec<T>`,
/// `[T]`, `&[T]`), `atomic<u32>`, `u32` for [`ArrayLength`], the glam and mint types as the WGSL types they stand
/// for, and a struct that derives [`WgslStruct`] by its name.
///
/// ```
/// use bufkit::{Mat4x3, Vec3};
/// assert_eq!(bufkit::wgsl_type::<[Vec3<f32>; 4]>(), "array<vec3<f32>, 4>");
/// assert_eq!(bufkit::wgsl_type::<Vec<Mat4x3<f32>>>(), "array<mat4x3<f32>>");
/// ```
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no WGSL spelling",
    label = "not a `WgslType`",
    note = "a struct of your own is spelled by its name when it has `#[derive(WgslStruct)]` too, beside \
            `#[derive(ShaderType)]`"
)]
pub trait WgslType {
    /// Appends the type's WGSL spelling to `out`.
    fn write_wgsl_type(out: &mut String);

    /// Adds the declarations of the structs that the type's spelling names, dependencies first; nothing for
    /// a type that WGSL predeclares.
    #[inline]
    fn add_wgsl_declarations(declarations: &mut WgslDeclarations) {
        let _ = declarations;
    }

    /// What the type is to a shader: a type WGSL predeclares, an array, or a derived struct; the shader check
    /// and the declarations read it.
    #[doc(hidden)]
    #[inline]
    fn wgsl_shape() -> WgslShape {
        WgslShape::Predeclared
    }
}

/// The WGSL spelling of `T`.
pub fn wgsl_type<T: WgslType + ?Sized>() -> String {
    let mut out = String::new();
    T::write_wgsl_type(&mut out);
    out
}

/// A struct with a WGSL declaration: `#[derive(ShaderType, WgslStruct)]`.
///
/// The declaration has the struct's members in field order, each with the `@align(N)` and `@size(N)` of
/// its `#[shader(align(N))]` and `#[shader(size(N))]`, and the member types' WGSL spellings; its layout is
/// then the one that `ShaderType` computes. Struct and field names that WGSL does not take (its keywords
/// and reserved words, names starting with `__`) are an error at the name, and so is a struct named like a
/// type that WGSL predeclares (`f32`, `vec4`, `array`), which would stand for that type in the declarations;
/// a type of 2 GiB or more, which naga and wgpu do not take, is an error at the field:
///
/// ```compile_fail
/// #[derive(bufkit::ShaderType, bufkit::WgslStruct)]
/// struct Light { active: u32 } // `active` is reserved in WGSL
/// ```
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no WGSL declaration",
    label = "not a `WgslStruct`",
    note = "a struct gets its declaration from `#[derive(ShaderType, WgslStruct)]`"
)]
pub trait WgslStruct: ShaderType<ExtraMetadata: StructLayout> + WgslType {
    /// The struct's name in WGSL.
    const WGSL_NAME: &'static str;
    /// Its members, in field order.
    const WGSL_MEMBERS: &'static [WgslMember];
}

/// One member of a [`WgslStruct`].
#[derive(Clone, Copy)]
pub struct WgslMember {
    name: &'static str,
    align: Option<u64>,
    size: Option<u64>,
    type_alignment: u64,
    type_size: u64,
    write_type: fn(&mut String),
    add_declarations: fn(&mut WgslDeclarations),
    shape: fn() -> WgslShape,
}

/// The largest type, and the largest offset in a struct, that naga (and so wgpu) takes: `i32::MAX` bytes.
const LARGEST_WGSL_SIZE: u64 = i32::MAX as u64;

impl WgslMember {
    /// A member of type `T`; the derive writes these, one constant per field at the field's type, so that a
    /// size that no shader can hold is an error there.
    #[doc(hidden)]
    #[track_caller]
    pub const fn of<T: WgslType + ShaderType + ?Sized>(
        name: &'static str,
        align: Option<u64>,
        size: Option<u64>,
    ) -> Self {
        let type_size = T::METADATA.min_size().get();
        if type_size > LARGEST_WGSL_SIZE {
            panic!("this type's WGSL size is 2 GiB or more, which no shader declares (naga and wgpu take types below 2 GiB)")
        }
        if let Some(s) = size {
            if s > LARGEST_WGSL_SIZE {
                panic!("a WGSL member's `@size` must be below 2 GiB (naga and wgpu take types below 2 GiB)")
            }
        }
        WgslMember {
            name,
            align,
            size,
            type_alignment: T::METADATA.alignment().get(),
            type_size,
            write_type: T::write_wgsl_type,
            add_declarations: T::add_wgsl_declarations,
            shape: T::wgsl_shape,
        }
    }

    /// The member at `offset` in its struct: its end must lie below 2 GiB too, where naga ends a struct.
    #[doc(hidden)]
    #[track_caller]
    pub const fn at(self, offset: u64) -> Self {
        let size = match self.size {
            Some(s) => s,
            None => self.type_size,
        };
        if offset.saturating_add(size) > LARGEST_WGSL_SIZE {
            panic!("this member ends 2 GiB or more into its WGSL struct, past what naga and wgpu take")
        }
        self
    }

    /// The member's name.
    pub fn name(&self) -> &'static str {
        self.name
    }

    /// Its `@align(N)`, if it has one.
    pub fn align(&self) -> Option<u64> {
        self.align
    }

    /// Its `@size(N)`, if it has one.
    pub fn size(&self) -> Option<u64> {
        self.size
    }

    /// Its alignment in the struct: its `@align(N)`, or its type's.
    pub fn alignment(&self) -> u64 {
        match self.align {
            Some(a) => a,
            None => self.type_alignment,
        }
    }

    /// The WGSL spelling of its type.
    pub fn wgsl_type(&self) -> String {
        let mut out = String::new();
        (self.write_type)(&mut out);
        out
    }

    /// Its type's alignment and size by WGSL's rules (a runtime-sized array's with one element).
    #[doc(hidden)]
    pub fn type_layout(&self) -> (u64, u64) {
        (self.type_alignment, self.type_size)
    }

    /// What its type is.
    #[doc(hidden)]
    pub fn shape(&self) -> WgslShape {
        (self.shape)()
    }
}

/// What a type is to a shader ([`WgslType::wgsl_shape`]).
#[doc(hidden)]
#[derive(Clone, Copy, Debug)]
pub enum WgslShape {
    /// A scalar, vector, matrix or atomic type, which its spelling says all about.
    Predeclared,
    /// `array<E, N>`, or `array<E>` without a count.
    Array { count: Option<u64>, element: WgslElement },
    /// A struct that derives [`WgslStruct`].
    Struct(fn() -> WgslStructShape),
}

/// An array's element type.
#[doc(hidden)]
#[derive(Clone, Copy)]
pub struct WgslElement {
    /// Its alignment and size by WGSL's rules (0 and 0 for a type without a layout).
    pub alignment: u64,
    pub size: u64,
    pub shape: fn() -> WgslShape,
    pub write_type: fn(&mut String),
}

impl WgslElement {
    /// The element of an array of `T`s.
    pub const fn of<T: WgslType + ShaderType + ?Sized>() -> Self {
        let m = T::METADATA;
        let (alignment, size) = if m.has_layout() { (m.alignment.get(), m.min_size.get()) } else { (0, 0) };
        WgslElement { alignment, size, shape: T::wgsl_shape, write_type: T::write_wgsl_type }
    }

    /// The array's stride: the element's size rounded up to its alignment.
    pub fn stride(&self) -> u64 {
        if self.alignment == 0 {
            return 0;
        }
        self.size.div_ceil(self.alignment).saturating_mul(self.alignment)
    }

    /// The element type's WGSL spelling.
    pub fn wgsl_type(&self) -> String {
        let mut out = String::new();
        (self.write_type)(&mut out);
        out
    }
}

impl fmt::Debug for WgslElement {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(&self.wgsl_type())
    }
}

/// A derived struct, as the shader check walks it.
#[doc(hidden)]
#[derive(Clone, Debug)]
pub struct WgslStructShape {
    /// The Rust type's full name, which tells two structs of one WGSL name apart.
    pub rust_type: &'static str,
    pub name: &'static str,
    pub members: &'static [WgslMember],
    pub alignment: u64,
    /// With one element of a runtime-sized last member.
    pub size: u64,
    pub offsets: Vec<u64>,
    pub paddings: Vec<u64>,
}

impl WgslStructShape {
    /// The shape of the derived struct `T`.
    pub fn of<T: WgslStruct + ?Sized>() -> Self {
        let m = T::METADATA;
        WgslStructShape {
            rust_type: core::any::type_name::<T>(),
            name: T::WGSL_NAME,
            members: T::WGSL_MEMBERS,
            alignment: m.alignment().get(),
            size: m.min_size().get(),
            offsets: m.extra.offsets().to_vec(),
            paddings: m.extra.paddings().to_vec(),
        }
    }
}

/// A derived struct's shape; the derive's `WgslType` implementation calls it.
#[doc(hidden)]
pub fn wgsl_struct_shape<T: WgslStruct + ?Sized>() -> WgslShape {
    WgslShape::Struct(WgslStructShape::of::<T>)
}

impl fmt::Debug for WgslMember {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("WgslMember")
            .field("name", &self.name)
            .field("align", &self.align)
            .field("size", &self.size)
            .field("type", &self.wgsl_type())
            .finish()
    }
}

/// WGSL struct declarations for a shader: every struct that the added types use, each once, each after the
/// structs it uses.
///
/// ```
/// use bufkit::{ShaderType, Vec4, WgslDeclarations, WgslStruct};
///
/// #[derive(ShaderType, WgslStruct)]
/// struct Light { color: Vec4<f32> }
/// #[derive(ShaderType, WgslStruct)]
/// struct Lights { count: u32, #[shader(size(runtime))] items: Vec<Light> }
/// #[derive(ShaderType, WgslStruct)]
/// struct Sun { light: Light }
///
/// let source = WgslDeclarations::new().with::<Lights>().with::<Sun>().to_string()
///     + "@group(0) @binding(0) var<storage> lights: Lights;\n";
/// assert_eq!(source.matches("struct Light {").count(), 1);
/// ```
#[derive(Clone, Debug, Default)]
pub struct WgslDeclarations {
    /// Each declared struct's name, the range of its declaration in `text`, and the alignment naga gives it
    /// (see `naga_alignment`).
    declared: Vec<Declared>,
    text: String,
}

#[derive(Clone, Debug)]
struct Declared {
    name: &'static str,
    range: core::ops::Range<usize>,
    naga_alignment: u64,
}

impl WgslDeclarations {
    /// No declarations yet.
    pub fn new() -> Self {
        Self::default()
    }

    /// Adds what `T` needs: its own declaration for a struct, with the structs it uses.
    ///
    /// # Panics
    /// When two different structs have the same WGSL name (two Rust structs of one name from different
    /// modules, say): a shader cannot declare both.
    pub fn add<T: WgslType + ?Sized>(&mut self) -> &mut Self {
        T::add_wgsl_declarations(self);
        self
    }

    /// [`add`](Self::add), by value.
    pub fn with<T: WgslType + ?Sized>(mut self) -> Self {
        self.add::<T>();
        self
    }

    /// Adds a derived struct: the structs its members use, then itself, unless it is declared already.
    #[doc(hidden)]
    #[inline]
    pub fn add_struct<T: WgslStruct + ?Sized>(&mut self) {
        // Generic only in the two constants it passes on: the work is compiled once, here, and not for every
        // derived struct in the user's crate.
        self.add_struct_of(T::WGSL_NAME, T::WGSL_MEMBERS);
    }

    fn add_struct_of(&mut self, name: &'static str, members: &'static [WgslMember]) {
        if self.find(name).is_some() {
            let own = self.struct_declaration(name, members);
            self.declares(name, &own);
            return;
        }
        for member in members {
            (member.add_declarations)(self);
        }
        let own = self.struct_declaration(name, members);
        let mut naga_alignment = 1;
        for m in members {
            naga_alignment = naga_alignment.max(self.naga_alignment(m.shape(), m.type_alignment));
        }
        self.push(name, &own, naga_alignment);
    }

    /// Adds the vertex input struct of a [`VertexLayout`](crate::VertexLayout): its members are the
    /// vertex's attributes, each with its `@location(n)` and the type the shader reads its format as. A
    /// vertex shader takes it as an argument (`@vertex fn main(in: Vertex)`); several vertex buffers' structs
    /// may be added, and structs of either kind share the one namespace of names.
    ///
    /// # Panics
    /// As [`add`](Self::add).
    pub fn add_vertex<V: crate::VertexLayout>(&mut self) -> &mut Self {
        let own = crate::vertex::input_declaration::<V>();
        if !self.declares(V::WGSL_NAME, &own) {
            // No struct holds a vertex input struct, so its alignment places nothing.
            self.push(V::WGSL_NAME, &own, 1);
        }
        self
    }

    /// [`add_vertex`](Self::add_vertex), by value.
    pub fn with_vertex<V: crate::VertexLayout>(mut self) -> Self {
        self.add_vertex::<V>();
        self
    }

    /// Whether a struct named `name` is declared already (as `own`: another declaration under the name
    /// panics).
    fn declares(&self, name: &str, own: &str) -> bool {
        let Some(d) = self.find(name) else { return false };
        if self.text[d.range.clone()] != *own {
            panic!(
                "bufkit: two different structs are both named `{}` in WGSL:\n{}\nand\n{}",
                name,
                &self.text[d.range.clone()],
                own
            );
        }
        true
    }

    fn push(&mut self, name: &'static str, own: &str, naga_alignment: u64) {
        if !self.text.is_empty() {
            self.text.push('\n');
        }
        let start = self.text.len();
        self.text.push_str(own);
        self.declared.push(Declared { name, range: start..self.text.len(), naga_alignment });
    }

    fn find(&self, name: &str) -> Option<&Declared> {
        self.declared.iter().find(|d| d.name == name)
    }

    /// The declaration of the struct `name` alone; the structs its members use are declared already.
    fn struct_declaration(&self, name: &str, members: &[WgslMember]) -> String {
        use fmt::Write;
        let mut out = String::new();
        let _ = writeln!(out, "struct {} {{", name);
        for m in members {
            out.push_str("    ");
            let naga_misplaces = self.naga_alignment(m.shape(), m.type_alignment) < m.type_alignment;
            if let Some(a) = m.align.or(naga_misplaces.then_some(m.type_alignment)) {
                let _ = write!(out, "@align({}) ", a);
            }
            if let Some(s) = m.size {
                let _ = write!(out, "@size({}) ", s);
            }
            out.push_str(m.name);
            out.push_str(": ");
            (m.write_type)(&mut out);
            out.push_str(",\n");
        }
        out.push_str("}\n");
        out
    }

    /// The alignment that naga gives a type whose WGSL alignment is `alignment`. naga computes a struct's
    /// alignment from its members' types alone, leaving out the `@align` of its members that WGSL counts, and
    /// places a member of that struct type (or of an array of it) by that lower figure (gfx-rs/wgpu issue
    /// #4377). A member whose type naga aligns lower therefore gets its alignment written as `@align(N)`:
    /// WGSL gives it that alignment anyway, so the declaration means the same, and a shader that naga
    /// compiles (wgpu's) reads the member where bufkit writes it. With every member so placed, naga's spans
    /// and strides are WGSL's too. The structs a member uses are declared first, so each struct's figure is
    /// computed once.
    fn naga_alignment(&self, shape: WgslShape, alignment: u64) -> u64 {
        match shape {
            WgslShape::Predeclared => alignment,
            WgslShape::Array { element, .. } => self.naga_alignment((element.shape)(), element.alignment),
            WgslShape::Struct(of) => self.find(of().name).map_or(alignment, |d| d.naga_alignment),
        }
    }

    /// The declarations, each ending in a line break, with a blank line between two.
    pub fn as_str(&self) -> &str {
        &self.text
    }

    /// The declarations as a `String`.
    pub fn into_string(self) -> String {
        self.text
    }
}

impl fmt::Display for WgslDeclarations {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(&self.text)
    }
}

impl From<WgslDeclarations> for String {
    fn from(d: WgslDeclarations) -> String {
        d.text
    }
}

/// The declaration of `T` with everything it needs: the structs it uses first, each once. For prepending to
/// a shader's source (`wgpu::ShaderSource::Wgsl`).
///
/// # Panics
/// As [`WgslDeclarations::add`].
pub fn wgsl_declarations<T: WgslType + ?Sized>() -> String {
    WgslDeclarations::new().with::<T>().into_string()
}

/// A derived struct's spelling: its name. The derive's `WgslType` implementation calls it.
#[doc(hidden)]
pub fn write_wgsl_struct_type<T: WgslStruct + ?Sized>(out: &mut String) {
    out.push_str(T::WGSL_NAME);
}

macro_rules! spelled {
    ($($ty:ty => $name:expr),* $(,)?) => {$(
        impl WgslType for $ty {
            #[inline]
            fn write_wgsl_type(out: &mut String) {
                out.push_str($name);
            }
        }
    )*};
}

spelled! {
    f32 => "f32",
    i32 => "i32",
    u32 => "u32",
    AtomicU32 => "atomic<u32>",
    AtomicI32 => "atomic<i32>",
    // The runtime-sized array's length, which a shader reads as a plain `u32` (or takes from
    // `arrayLength`).
    ArrayLength => "u32",
    // The count a shader bumps with `atomicAdd` as it appends to the array after it.
    crate::AtomicCount => "atomic<u32>",
    Mat2x2<f32> => "mat2x2<f32>",
    Mat2x3<f32> => "mat2x3<f32>",
    Mat2x4<f32> => "mat2x4<f32>",
    Mat3x2<f32> => "mat3x2<f32>",
    Mat3x3<f32> => "mat3x3<f32>",
    Mat3x4<f32> => "mat3x4<f32>",
    Mat4x2<f32> => "mat4x2<f32>",
    Mat4x3<f32> => "mat4x3<f32>",
    Mat4x4<f32> => "mat4x4<f32>",
}

macro_rules! vector {
    ($($ty:ident => $name:expr),*) => {$(
        impl<T: Scalar + WgslType> WgslType for $ty<T> {
            #[inline]
            fn write_wgsl_type(out: &mut String) {
                out.push_str($name);
                out.push('<');
                T::write_wgsl_type(out);
                out.push('>');
            }
        }
    )*};
}

vector!(Vec2 => "vec2", Vec3 => "vec3", Vec4 => "vec4");

impl<T: WgslType + ShaderType, const N: usize> WgslType for [T; N] {
    fn write_wgsl_type(out: &mut String) {
        use fmt::Write;
        out.push_str("array<");
        T::write_wgsl_type(out);
        let _ = write!(out, ", {}>", N);
    }

    #[inline]
    fn add_wgsl_declarations(declarations: &mut WgslDeclarations) {
        T::add_wgsl_declarations(declarations)
    }

    #[inline]
    fn wgsl_shape() -> WgslShape {
        WgslShape::Array { count: Some(N as u64), element: WgslElement::of::<T>() }
    }
}

macro_rules! runtime_array {
    ($($ty:ty),*) => {$(
        impl<T: WgslType + ShaderType> WgslType for $ty {
            fn write_wgsl_type(out: &mut String) {
                out.push_str("array<");
                T::write_wgsl_type(out);
                out.push('>');
            }

            #[inline]
            fn add_wgsl_declarations(declarations: &mut WgslDeclarations) {
                T::add_wgsl_declarations(declarations)
            }

            #[inline]
            fn wgsl_shape() -> WgslShape {
                WgslShape::Array { count: None, element: WgslElement::of::<T>() }
            }
        }
    )*};
}

runtime_array!(Vec<T>, alloc::boxed::Box<[T]>, [T]);

impl<T: WgslType + ShaderType> WgslType for &[T] {
    fn write_wgsl_type(out: &mut String) {
        <[T] as WgslType>::write_wgsl_type(out)
    }

    #[inline]
    fn add_wgsl_declarations(declarations: &mut WgslDeclarations) {
        T::add_wgsl_declarations(declarations)
    }

    #[inline]
    fn wgsl_shape() -> WgslShape {
        <[T] as WgslType>::wgsl_shape()
    }
}

/// Spells a type of another crate as the type of ours whose layout it has.
// (Unused without a math crate's feature.)
#[allow(unused_macros)]
macro_rules! spelled_as {
    ($([$($gen:tt)*] $foreign:ty => $ours:ty;)*) => {$(
        impl<$($gen)*> WgslType for $foreign {
            #[inline]
            fn write_wgsl_type(out: &mut String) {
                <$ours as WgslType>::write_wgsl_type(out)
            }
        }
    )*};
}

// Every glam release line names the same types; `$glam` is the crate of one whose feature is on.
#[allow(unused_macros)]
macro_rules! glam_spellings {
    ($glam:ident) => {
        spelled_as! {
            [] $glam::Vec2 => Vec2<f32>;
            [] $glam::Vec3 => Vec3<f32>;
            [] $glam::Vec3A => Vec3<f32>;
            [] $glam::Vec4 => Vec4<f32>;
            [] $glam::IVec2 => Vec2<i32>;
            [] $glam::IVec3 => Vec3<i32>;
            [] $glam::IVec4 => Vec4<i32>;
            [] $glam::UVec2 => Vec2<u32>;
            [] $glam::UVec3 => Vec3<u32>;
            [] $glam::UVec4 => Vec4<u32>;
            [] $glam::Mat2 => Mat2x2<f32>;
            [] $glam::Mat3 => Mat3x3<f32>;
            [] $glam::Mat3A => Mat3x3<f32>;
            [] $glam::Mat4 => Mat4x4<f32>;
        }
    };
}
crate::types::for_each_glam!(glam_spellings);

// `mint` names matrices rows first: `ColumnMatrix2x3` has 2 rows and 3 columns, which WGSL calls `mat3x2`.
#[cfg(feature = "mint")]
spelled_as! {
    [T: Scalar + WgslType] mint::Vector2<T> => Vec2<T>;
    [T: Scalar + WgslType] mint::Vector3<T> => Vec3<T>;
    [T: Scalar + WgslType] mint::Vector4<T> => Vec4<T>;
    [] mint::ColumnMatrix2<f32> => Mat2x2<f32>;
    [] mint::ColumnMatrix2x3<f32> => Mat3x2<f32>;
    [] mint::ColumnMatrix2x4<f32> => Mat4x2<f32>;
    [] mint::ColumnMatrix3x2<f32> => Mat2x3<f32>;
    [] mint::ColumnMatrix3<f32> => Mat3x3<f32>;
    [] mint::ColumnMatrix3x4<f32> => Mat4x3<f32>;
    [] mint::ColumnMatrix4x2<f32> => Mat2x4<f32>;
    [] mint::ColumnMatrix4x3<f32> => Mat3x4<f32>;
    [] mint::ColumnMatrix4<f32> => Mat4x4<f32>;
}
