//! A shader's structs checked against Rust types (cargo feature `naga`), for unit tests: the shader is
//! parsed with naga's WGSL front end, and naga's own layout of it (the member offsets, struct spans and
//! array strides of naga's IR, which its back ends compile, so what wgpu's GPU code reads) is compared with
//! the Rust type's, for the root struct and every struct it reaches through its members and arrays.
//!
//! ```
//! use bufkit::{ShaderType, Vec3, WgslStruct};
//!
//! #[derive(ShaderType, WgslStruct)]
//! struct Particle {
//!     position: Vec3<f32>,
//!     mass: f32,
//! }
//!
//! #[derive(ShaderType, WgslStruct)]
//! struct Particles {
//!     count: u32,
//!     #[shader(size(runtime))]
//!     items: Vec<Particle>,
//! }
//!
//! let shader = "struct Particle { position: vec3<f32>, mass: f32 }
//!               struct Particles { count: u32, items: array<Particle> }";
//! bufkit::naga::check::<Particles>(shader, "Particles").unwrap();
//!
//! let drifted = shader.replace("position: vec3<f32>, mass: f32", "position: vec4<f32>, mass: f32");
//! let err = bufkit::naga::check::<Particles>(&drifted, "Particles").unwrap_err();
//! assert!(err.differences().contains(&"Particles.items[].mass: offset 16 in the shader, 12 in `Particle`".to_string()));
//! ```
//!
//! What [`check`] compares, each pair of a shader struct and a Rust struct once, every difference a line
//! that starts with its path from the root (`Particles.items[].mass`):
//! - each struct's member count, and each member's name, type (as WGSL spells it, a struct by its WGSL
//!   name) and offset;
//! - each struct's size (naga's span; with one element of a runtime-sized last member);
//! - each array's stride, at every level of an array of arrays, fixed or runtime-sized;
//! - whether the last member is runtime-sized.
//!
//! A struct's alignment is not in naga's IR, and a GPU never reads it: it takes effect where a struct is
//! placed, as the offset of a member of that struct type, an array's stride or a span, and is compared
//! there. `@align` and `@size` are not in the IR either: they are compared by the offsets and spans they
//! give.
//!
//! naga computes a struct's alignment from its members' types alone and leaves out the `@align` of its
//! members (gfx-rs/wgpu issue #4377), so a member of such a struct type is placed lower than WGSL's rules
//! say unless it states its alignment. A shader compiled by naga reads it there, and so the check reports
//! naga's offset, with the `@align` that puts the member where WGSL (and bufkit) place it. The declarations
//! that `WgslStruct` derives write that `@align` on such members, so that naga reads them as bufkit writes.

use core::fmt;
use std::collections::HashSet;

use crate::naga_line::{Handle, Module, Type, TypeInner};

use crate::wgsl::{WgslShape, WgslStructShape};
use crate::{ShaderType, WgslStruct};

mod ir;
mod vertex;

pub use vertex::{check_vertex, check_vertex_module, VertexBuffers};

pub use crate::layout::StructLayout;
use ir::{ArrayCount, Shader};

/// The differences between a shader's struct and a Rust type, one readable line each.
#[derive(Clone, PartialEq, Eq)]
pub struct Mismatch {
    /// What of the shader was compared: a struct, or a vertex entry point.
    what: &'static str,
    shader_struct: String,
    rust_type: String,
    differences: Vec<String>,
}

impl Mismatch {
    fn new(what: &'static str, name: &str, rust_type: String, differences: Vec<String>) -> Self {
        Mismatch { what, shader_struct: name.to_string(), rust_type, differences }
    }

    /// Every difference: the root struct's members in order, then the struct's size, then the structs it
    /// reaches in the order they are reached.
    pub fn differences(&self) -> &[String] {
        &self.differences
    }
}

impl fmt::Display for Mismatch {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "the shader's {} `{}` differs from `{}`:", self.what, self.shader_struct, self.rust_type)?;
        for d in &self.differences {
            write!(f, "\n  {}", d)?;
        }
        Ok(())
    }
}

// `unwrap()` in a test prints this: the lines, not a struct dump.
impl fmt::Debug for Mismatch {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        fmt::Display::fmt(self, f)
    }
}

impl std::error::Error for Mismatch {}

/// Compares the struct `name` of the WGSL source `wgsl`, and every struct it reaches, with `T` and the
/// structs `T` reaches: see the [module's documentation](self) for what is compared.
///
/// ```
/// # use bufkit::{ShaderType, WgslStruct};
/// # #[derive(ShaderType, WgslStruct)] struct Particles { count: u32 }
/// # let source = "struct Particles { count: u32 }";
/// bufkit::naga::check::<Particles>(source, "Particles").unwrap();
/// ```
pub fn check<T: WgslStruct + ?Sized>(wgsl: &str, name: &str) -> Result<(), Mismatch> {
    let module = parse(wgsl, name, rust_name::<T>())?;
    check_module::<T>(&module, name)
}

/// [`check`] on a module that naga made already (from WGSL, SPIR-V or GLSL): everything compared is in the
/// module itself.
pub fn check_module<T: WgslStruct + ?Sized>(module: &Module, name: &str) -> Result<(), Mismatch> {
    let rust = rust_name::<T>();
    let mut differences = Vec::new();
    match Shader::new(module).and_then(|shader| shader.find_struct(name).map(|root| (shader, root))) {
        Ok((shader, root)) => Walk::new(&shader, &mut differences).run(name, root, WgslStructShape::of::<T>()),
        Err(line) => differences.push(line),
    }
    finish(name, rust, differences)
}

/// Compares the layout alone of the struct `name` in `wgsl` with any derived struct `T`: its member count,
/// each member's offset and size, and the struct's size. Only the root struct is compared, since only the
/// WGSL derive tells the types of `T`'s members: nested structs and element strides need [`check`].
pub fn check_layout<T>(wgsl: &str, name: &str) -> Result<(), Mismatch>
where
    T: ShaderType + ?Sized,
    T::ExtraMetadata: StructLayout,
{
    let rust = rust_name::<T>();
    let module = parse(wgsl, name, rust.clone())?;
    let mut differences = Vec::new();
    match Shader::new(&module).and_then(|shader| shader.find_struct(name).map(|root| (shader, root))) {
        Ok((shader, root)) => compare_layout_alone::<T>(&shader, root, name, &rust, &mut differences),
        Err(line) => differences.push(line),
    }
    finish(name, rust, differences)
}

fn finish(name: &str, rust: String, differences: Vec<String>) -> Result<(), Mismatch> {
    if differences.is_empty() {
        Ok(())
    } else {
        Err(Mismatch::new("struct", name, rust, differences))
    }
}

fn parse(wgsl: &str, name: &str, rust: String) -> Result<Module, Mismatch> {
    crate::naga_line::front::wgsl::parse_str(wgsl).map_err(|e| Mismatch {
        what: "struct",
        shader_struct: name.to_string(),
        rust_type: rust,
        differences: vec![format!("the shader does not parse:\n{}", e.emit_to_string(wgsl))],
    })
}

/// The Rust type's name without its module path.
fn rust_name<T: ?Sized>() -> String {
    short_name(core::any::type_name::<T>())
}

fn short_name(full: &str) -> String {
    let head = full.find('<').unwrap_or(full.len());
    let start = full[..head].rfind("::").map_or(0, |k| k + 2);
    full[start..].to_string()
}

/// The members of a struct with naga's offsets, and its span.
fn struct_parts<'a>(shader: &Shader<'a>, ty: Handle<Type>) -> (&'a [crate::naga_line::StructMember], u64) {
    match shader.ty(ty).inner {
        TypeInner::Struct { ref members, span } => (members, u64::from(span)),
        _ => (&[], 0),
    }
}

fn compare_layout_alone<T>(shader: &Shader<'_>, root: Handle<Type>, name: &str, rust: &str, out: &mut Vec<String>)
where
    T: ShaderType + ?Sized,
    T::ExtraMetadata: StructLayout,
{
    let meta = T::METADATA;
    let offsets = meta.extra.offsets();
    let paddings = meta.extra.paddings();
    let n = offsets.len();
    let rust_size = |i: usize| -> u64 {
        let end = if i + 1 < n { offsets[i + 1] } else { meta.min_size().get() };
        end.saturating_sub(offsets[i]).saturating_sub(paddings[i])
    };
    let (members, span) = struct_parts(shader, root);
    if members.len() != n {
        out.push(format!("{}: {} members in the shader, {} in `{}`", name, members.len(), n, rust));
    }
    for (i, m) in members.iter().enumerate().take(n) {
        let path = format!("{}.{}", name, m.name.as_deref().unwrap_or(""));
        if u64::from(m.offset) != offsets[i] {
            out.push(format!("{}: offset {} in the shader, {} in `{}`", path, m.offset, offsets[i], rust));
        }
        // A runtime-sized last member counts one element on both sides, which the struct's size shows.
        let runtime_sized = shader.array(m.ty).is_some_and(|a| a.count == ArrayCount::Runtime);
        if !runtime_sized && shader.size(m.ty) != rust_size(i) {
            out.push(format!("{}: size {} in the shader, {} in `{}`", path, shader.size(m.ty), rust_size(i), rust));
        }
    }
    if span != meta.min_size().get() {
        out.push(format!("{}: size {} in the shader, {} in `{}`", name, span, meta.min_size().get(), rust));
    }
}

/// A path from the root, kept as a chain of steps so that a deep struct costs one step, and written out only
/// for a line.
struct Paths {
    steps: Vec<(usize, String)>,
}

const NO_PARENT: usize = usize::MAX;

impl Paths {
    fn push(&mut self, parent: usize, step: String) -> usize {
        self.steps.push((parent, step));
        self.steps.len() - 1
    }

    fn render(&self, mut at: usize) -> String {
        let mut parts = Vec::new();
        while at != NO_PARENT {
            let (parent, ref step) = self.steps[at];
            parts.push(step.as_str());
            at = parent;
        }
        parts.reverse();
        parts.concat()
    }
}

/// The comparison of a root and every pair of structs it reaches, without recursion (nesting may be as deep
/// as naga takes): pairs wait in a list, each compared once.
struct Walk<'s, 'a> {
    shader: &'s Shader<'a>,
    out: &'s mut Vec<String>,
    paths: Paths,
    seen: HashSet<(Handle<Type>, &'static str)>,
    pending: Vec<(usize, Handle<Type>, WgslStructShape)>,
}

impl<'s, 'a> Walk<'s, 'a> {
    fn new(shader: &'s Shader<'a>, out: &'s mut Vec<String>) -> Self {
        Walk { shader, out, paths: Paths { steps: Vec::new() }, seen: HashSet::new(), pending: Vec::new() }
    }

    fn run(mut self, name: &str, root: Handle<Type>, rust: WgslStructShape) {
        let path = self.paths.push(NO_PARENT, name.to_string());
        self.seen.insert((root, rust.rust_type));
        self.pending.push((path, root, rust));
        // Last in, first out, with each struct's reached structs pushed in reverse: the lines come in the
        // order of a reading from the root, depth first.
        while let Some((path, ty, rust)) = self.pending.pop() {
            let start = self.pending.len();
            self.compare_struct(path, ty, &rust);
            self.pending[start..].reverse();
        }
    }

    fn compare_struct(&mut self, path: usize, ty: Handle<Type>, rust: &WgslStructShape) {
        let shader = self.shader;
        let (members, span) = struct_parts(shader, ty);
        let owner = short_name(rust.rust_type);
        let n = rust.members.len();
        if members.len() != n {
            let line =
                format!("{}: {} members in the shader, {} in `{}`", self.paths.render(path), members.len(), n, owner);
            self.out.push(line);
        }
        for (i, (m, r)) in members.iter().zip(rust.members).enumerate() {
            let shader_name = m.name.as_deref().unwrap_or("");
            let member_path = self.paths.push(path, format!(".{}", shader_name));
            let at = || self.paths.render(member_path);
            if shader_name != r.name() {
                let line = format!("{}: named `{}` in the shader, `{}` in `{}`", at(), shader_name, r.name(), owner);
                self.out.push(line);
            }
            let shader_type = shader.spelling(m.ty);
            let rust_type = r.wgsl_type();
            if shader_type != rust_type {
                let line = format!("{}: type `{}` in the shader, `{}` in `{}`", at(), shader_type, rust_type, owner);
                self.out.push(line);
            }
            if let Some(level) = shader.array(m.ty) {
                if level.count == ArrayCount::Override {
                    let line = format!(
                        "{}: the shader's element count is a pipeline-overridable constant, known only when the \
                         pipeline is created; bufkit's arrays have a fixed count or are runtime-sized",
                        at()
                    );
                    self.out.push(line);
                }
            }
            let offset = u64::from(m.offset);
            let rust_offset = rust.offsets.get(i).copied().unwrap_or(0);
            if offset != rust_offset {
                let mut line = format!("{}: offset {} in the shader, {} in `{}`", at(), offset, rust_offset, owner);
                self.hint_alignment(m.ty, r.alignment(), offset, &mut line);
                self.out.push(line);
            }
            if i + 1 == n && i + 1 == members.len() {
                let shader_runtime = shader.array(m.ty).is_some_and(|a| a.count == ArrayCount::Runtime);
                let rust_runtime = matches!(r.shape(), WgslShape::Array { count: None, .. });
                if shader_runtime != rust_runtime {
                    let side = |runtime: bool| if runtime { "runtime-sized" } else { "of fixed size" };
                    let line = format!(
                        "{}: the last member, {} in the shader, {} in `{}`",
                        at(),
                        side(shader_runtime),
                        side(rust_runtime),
                        owner
                    );
                    self.out.push(line);
                }
            }
            self.compare_member_type(member_path, m.ty, r.shape(), &owner);
        }
        if span != rust.size {
            let line =
                format!("{}: size {} in the shader, {} in `{}`", self.paths.render(path), span, rust.size, owner);
            self.out.push(line);
        }
    }

    /// A member whose type is an array (of arrays) or a struct: the strides at every level, and the element
    /// or member struct, which waits to be compared.
    fn compare_member_type(&mut self, mut path: usize, mut ty: Handle<Type>, mut shape: WgslShape, owner: &str) {
        loop {
            match (self.shader.array(ty), shape) {
                (Some(level), WgslShape::Array { element, .. }) => {
                    if level.stride != element.stride() {
                        let line = format!(
                            "{}: stride {} in the shader, {} in `{}`",
                            self.paths.render(path),
                            level.stride,
                            element.stride(),
                            owner
                        );
                        self.out.push(line);
                    }
                    path = self.paths.push(path, "[]".to_string());
                    ty = level.element;
                    shape = (element.shape)();
                }
                (None, WgslShape::Struct(of)) if self.shader.is_struct(ty) => {
                    let rust = of();
                    if self.seen.insert((ty, rust.rust_type)) {
                        self.pending.push((path, ty, rust));
                    }
                    return;
                }
                // Different kinds of type: the member's type line says so.
                _ => return,
            }
        }
    }

    /// naga's placement of a member whose struct type (or array of one) it aligns lower than the Rust
    /// member's alignment: the attribute that puts it where WGSL and bufkit place it.
    fn hint_alignment(&self, ty: Handle<Type>, rust_alignment: u64, offset: u64, line: &mut String) {
        let element = self.shader.innermost(ty);
        let naga_alignment = self.shader.alignment(ty);
        // A span that is a multiple of the alignment is what a struct aligned that high by its members'
        // `@align` has; a struct that is not is another struct, whose own lines say how.
        let quirk = self.shader.is_struct(element)
            && naga_alignment < rust_alignment
            && offset % rust_alignment != 0
            && self.shader.size(element) % rust_alignment == 0;
        if quirk {
            use fmt::Write;
            let _ = write!(
                line,
                " (naga aligns `{}` to {}, leaving out its members' `@align`: write `@align({})` on the member)",
                self.shader.name(element),
                naga_alignment,
                rust_alignment
            );
        }
    }
}
