//! A shader's struct checked against a Rust type (cargo feature `naga`), for unit tests: the shader is
//! parsed with naga's WGSL front end and laid out by WGSL's rules, and every difference from the Rust
//! type's layout is listed.
//!
//! ```
//! use bufkit::{ShaderType, Vec3, WgslStruct};
//!
//! #[derive(ShaderType, WgslStruct)]
//! struct Particle {
//!     position: Vec3<f32>,
//!     velocity: Vec3<f32>,
//! }
//!
//! let shader = "struct Particle { position: vec3<f32>, velocity: vec3<f32> }";
//! bufkit::naga::check::<Particle>(shader, "Particle").unwrap();
//!
//! let drifted = "struct Particle { position: vec3<f32>, mass: f32, velocity: vec3<f32> }";
//! let err = bufkit::naga::check::<Particle>(drifted, "Particle").unwrap_err();
//! assert!(err.differences().contains(&"3 members in the shader, 2 in `Particle`".to_string()));
//! ```
//!
//! Members are counted from 0, as in [`Metadata::offset`](crate::Metadata::offset). [`check`] compares
//! member names and types too, and whether the last member is runtime-sized; [`check_layout`] takes any
//! derived struct and compares its layout alone.
//!
//! naga 31 leaves the `@align` attributes of a struct's members out when it computes that struct's own
//! alignment (and so places a member of that struct type lower than WGSL does). The check lays the
//! shader's structs out by WGSL's rules itself, reading the attributes from the source, so it reports
//! what WGSL says. A shader that nests such a struct without saying the member's alignment is still
//! compiled by naga (and wgpu) with other offsets than WGSL's, so the check also lists every member that
//! naga itself misplaces, with the `@align` that puts it back. The declarations that `WgslStruct` derives
//! write that alignment on the member (`@align(32) inner: Inner`), which keeps WGSL's meaning.

use core::fmt;

use ::naga::{ArraySize, Handle, Module, Scalar, ScalarKind, Type, TypeInner, VectorSize};

use crate::{ShaderType, StructMetadata, WgslStruct};

/// The differences between a shader's struct and a Rust type, one readable line each.
#[derive(Clone, PartialEq, Eq)]
pub struct Mismatch {
    shader_struct: String,
    rust_type: String,
    differences: Vec<String>,
}

impl Mismatch {
    /// Every difference, in member order, then the struct's alignment and size.
    pub fn differences(&self) -> &[String] {
        &self.differences
    }
}

impl fmt::Display for Mismatch {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "the shader's struct `{}` differs from `{}`:", self.shader_struct, self.rust_type)?;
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

/// The layout data of a derived struct ([`StructMetadata`]), which [`check_layout`] reads.
pub trait StructLayout: sealed::Sealed {
    #[doc(hidden)]
    fn offsets(&self) -> &[u64];
    #[doc(hidden)]
    fn paddings(&self) -> &[u64];
}

mod sealed {
    pub trait Sealed {}
}

impl<const N: usize> sealed::Sealed for StructMetadata<N> {}

impl<const N: usize> StructLayout for StructMetadata<N> {
    fn offsets(&self) -> &[u64] {
        &self.offsets
    }
    fn paddings(&self) -> &[u64] {
        &self.paddings
    }
}

/// Compares the struct `name` of the WGSL source `wgsl` with `T`: member count, names and types, each
/// member's offset, size and alignment, whether the last member is runtime-sized, and the struct's
/// alignment and size.
///
/// ```
/// # use bufkit::{ShaderType, WgslStruct};
/// # #[derive(ShaderType, WgslStruct)] struct Particles { count: u32 }
/// # let source = "struct Particles { count: u32 }";
/// bufkit::naga::check::<Particles>(source, "Particles").unwrap();
/// ```
pub fn check<T>(wgsl: &str, name: &str) -> Result<(), Mismatch>
where
    T: WgslStruct + ?Sized,
    T::ExtraMetadata: StructLayout,
{
    let module = parse(wgsl, name, rust_name::<T>())?;
    check_module::<T>(&module, wgsl, name)
}

/// [`check`] on a module already parsed from `wgsl`.
pub fn check_module<T>(module: &Module, wgsl: &str, name: &str) -> Result<(), Mismatch>
where
    T: WgslStruct + ?Sized,
    T::ExtraMetadata: StructLayout,
{
    compare::<T>(module, wgsl, name, Some(T::WGSL_MEMBERS))
}

/// Compares the layout alone (member count, each member's offset and size, the struct's alignment and
/// size) of the struct `name` in `wgsl` with any derived struct `T`.
pub fn check_layout<T>(wgsl: &str, name: &str) -> Result<(), Mismatch>
where
    T: ShaderType + ?Sized,
    T::ExtraMetadata: StructLayout,
{
    let module = parse(wgsl, name, rust_name::<T>())?;
    compare::<T>(&module, wgsl, name, None)
}

fn parse(wgsl: &str, name: &str, rust: String) -> Result<Module, Mismatch> {
    ::naga::front::wgsl::parse_str(wgsl).map_err(|e| Mismatch {
        shader_struct: name.to_string(),
        rust_type: rust,
        differences: vec![format!("the shader does not parse:\n{}", e.emit_to_string(wgsl))],
    })
}

/// The Rust type's name without its module path.
fn rust_name<T: ?Sized>() -> String {
    let full = core::any::type_name::<T>();
    let head = full.find('<').unwrap_or(full.len());
    let start = full[..head].rfind("::").map_or(0, |k| k + 2);
    full[start..].to_string()
}

fn compare<T>(module: &Module, wgsl: &str, name: &str, members: Option<&[crate::WgslMember]>) -> Result<(), Mismatch>
where
    T: ShaderType + ?Sized,
    T::ExtraMetadata: StructLayout,
{
    let rust = rust_name::<T>();
    let mut differences = Vec::new();
    let fail =
        |differences: Vec<String>| Mismatch { shader_struct: name.to_string(), rust_type: rust.clone(), differences };

    let found = module
        .types
        .iter()
        .find(|(_, ty)| ty.name.as_deref() == Some(name) && matches!(ty.inner, TypeInner::Struct { .. }));
    let Some((handle, ty)) = found else {
        let names: Vec<String> = module
            .types
            .iter()
            .filter(|(_, t)| matches!(t.inner, TypeInner::Struct { .. }))
            .filter_map(|(_, t)| t.name.as_ref().map(|n| format!("`{}`", n)))
            .collect();
        let known = if names.is_empty() { "none".to_string() } else { names.join(", ") };
        return Err(fail(vec![format!("no struct `{}` in the shader (it declares {})", name, known)]));
    };
    let TypeInner::Struct { members: ref shader_members, .. } = ty.inner else { unreachable!() };

    let mut layouter = ::naga::proc::Layouter::default();
    if let Err(e) = layouter.update(module.to_ctx()) {
        return Err(fail(vec![format!("naga cannot lay the shader's types out: {}", e)]));
    }
    let wgsl_layout = WgslLayout { module, source: wgsl, layouter: &layouter, structs: Default::default() };
    let shader = wgsl_layout.struct_layout(handle);

    let meta = T::METADATA;
    let offsets = meta.extra.offsets();
    let paddings = meta.extra.paddings();
    let n = offsets.len();
    let rust_size = |i: usize| -> u64 {
        let end = if i + 1 < n { offsets[i + 1] } else { meta.min_size().get() };
        end.saturating_sub(offsets[i]).saturating_sub(paddings[i])
    };

    if shader.members.len() != n {
        differences.push(format!("{} members in the shader, {} in `{}`", shader.members.len(), n, rust));
    }
    for (i, m) in shader.members.iter().enumerate().take(n) {
        let shader_name = shader_members[i].name.as_deref().unwrap_or("");
        let label = format!("member {} `{}`", i, shader_name);
        if let Some(rust_members) = members {
            let r = &rust_members[i];
            if r.name() != shader_name {
                differences.push(format!(
                    "member {}: named `{}` in the shader, `{}` in `{}`",
                    i,
                    shader_name,
                    r.name(),
                    rust
                ));
            }
            let shader_type = wgsl_layout.spelling(shader_members[i].ty);
            let rust_type = r.wgsl_type();
            if shader_type != rust_type {
                differences
                    .push(format!("{}: type `{}` in the shader, `{}` in `{}`", label, shader_type, rust_type, rust));
            }
        }
        if m.offset != offsets[i] {
            differences.push(format!("{}: offset {} in the shader, {} in `{}`", label, m.offset, offsets[i], rust));
        }
        // The size of a runtime-sized last member counts one element; the Rust side records no padding after
        // it, so its size is in the struct's size alone, which is compared below.
        let runtime_sized_last = i + 1 == shader_members.len() && wgsl_layout.is_runtime_sized(shader_members[i].ty);
        if !runtime_sized_last && m.size != rust_size(i) {
            differences.push(format!("{}: size {} in the shader, {} in `{}`", label, m.size, rust_size(i), rust));
        }
        if let Some(rust_members) = members {
            let a = rust_members[i].alignment();
            if m.alignment != a {
                differences.push(format!("{}: alignment {} in the shader, {} in `{}`", label, m.alignment, a, rust));
            }
        }
    }
    if let (Some(rust_members), Some(last)) = (members, shader_members.last()) {
        if shader_members.len() == n && n > 0 {
            let shader_rts = wgsl_layout.is_runtime_sized(last.ty);
            let rust_rts = is_runtime_sized_spelling(&rust_members[n - 1].wgsl_type());
            if shader_rts != rust_rts {
                let side = |rts: bool| if rts { "runtime-sized" } else { "of fixed size" };
                differences.push(format!(
                    "last member `{}`: {} in the shader, {} in `{}`",
                    last.name.as_deref().unwrap_or(""),
                    side(shader_rts),
                    side(rust_rts),
                    rust
                ));
            }
        }
    }
    wgsl_layout.naga_divergences(handle, &mut Vec::new(), &mut differences);
    if shader.alignment != meta.alignment().get() {
        differences.push(format!(
            "alignment {} in the shader, {} in `{}`",
            shader.alignment,
            meta.alignment().get(),
            rust
        ));
    }
    if shader.size != meta.min_size().get() {
        differences.push(format!("size {} in the shader, {} in `{}`", shader.size, meta.min_size().get(), rust));
    }
    if differences.is_empty() {
        Ok(())
    } else {
        Err(fail(differences))
    }
}

/// `array<T>`, as opposed to `array<T, N>`: the spelling of `Vec<T>` and `[T]`.
fn is_runtime_sized_spelling(s: &str) -> bool {
    let Some(inner) = s.strip_prefix("array<").and_then(|r| r.strip_suffix('>')) else { return false };
    // A top-level comma separates the element type from the count.
    let mut depth = 0i32;
    for c in inner.chars() {
        match c {
            '<' => depth += 1,
            '>' => depth -= 1,
            ',' if depth == 0 => return false,
            _ => {}
        }
    }
    true
}

struct MemberLayout {
    offset: u64,
    size: u64,
    alignment: u64,
}

struct StructLayoutOf {
    alignment: u64,
    /// With one element of a runtime-sized last member.
    size: u64,
    members: Vec<MemberLayout>,
}

/// WGSL's layout of a module's types, from naga's layouter for everything but structs, which it lays out
/// again with their members' `@align` and `@size` read from the source.
struct WgslLayout<'a> {
    module: &'a Module,
    source: &'a str,
    layouter: &'a ::naga::proc::Layouter,
    /// Each struct's alignment and size once computed, by type index: nested structs are asked for again
    /// and again, once per member that holds them.
    structs: core::cell::RefCell<Vec<Option<(u64, u64)>>>,
}

impl WgslLayout<'_> {
    /// A struct's alignment and size, computed once.
    fn struct_figures(&self, ty: Handle<Type>) -> (u64, u64) {
        if let Some(Some(f)) = self.structs.borrow().get(ty.index()) {
            return *f;
        }
        let l = self.struct_layout(ty);
        let mut cache = self.structs.borrow_mut();
        if cache.len() <= ty.index() {
            cache.resize(ty.index() + 1, None);
        }
        cache[ty.index()] = Some((l.alignment, l.size));
        (l.alignment, l.size)
    }

    fn alignment(&self, ty: Handle<Type>) -> u64 {
        match self.module.types[ty].inner {
            TypeInner::Struct { .. } => self.struct_figures(ty).0,
            TypeInner::Array { base, .. } => self.alignment(base),
            _ => u64::from(self.layouter[ty].alignment.round_up(1)),
        }
    }

    fn size(&self, ty: Handle<Type>) -> u64 {
        match self.module.types[ty].inner {
            TypeInner::Struct { .. } => self.struct_figures(ty).1,
            TypeInner::Array { base, size, .. } => {
                let a = self.alignment(base);
                let stride = self.size(base).div_ceil(a) * a;
                match size {
                    ArraySize::Constant(n) => stride * u64::from(n.get()),
                    // A runtime-sized array counts one element, as a binding's minimum size does.
                    _ => stride,
                }
            }
            _ => u64::from(self.layouter[ty].size),
        }
    }

    fn is_runtime_sized(&self, ty: Handle<Type>) -> bool {
        matches!(self.module.types[ty].inner, TypeInner::Array { size: ArraySize::Dynamic, .. })
    }

    /// The `@align` and `@size` of the members of the struct `ty`, read from its declaration.
    fn member_attrs(&self, ty: Handle<Type>) -> Vec<MemberAttrs> {
        self.module
            .types
            .get_span(ty)
            .to_range()
            .and_then(|r| self.source.get(r))
            .map(|decl| member_attributes(decl, self.source))
            .unwrap_or_default()
    }

    fn struct_layout(&self, ty: Handle<Type>) -> StructLayoutOf {
        let TypeInner::Struct { ref members, .. } = self.module.types[ty].inner else {
            unreachable!("struct_layout of a struct type only")
        };
        let attrs = self.member_attrs(ty);
        let mut offset = 0u64;
        let mut alignment = 1u64;
        let mut out = Vec::with_capacity(members.len());
        for (i, m) in members.iter().enumerate() {
            let attr = attrs.get(i);
            let a = attr.and_then(|a| a.align).unwrap_or_else(|| self.alignment(m.ty));
            let s = attr.and_then(|a| a.size).unwrap_or_else(|| self.size(m.ty));
            offset = offset.div_ceil(a) * a;
            out.push(MemberLayout { offset, size: self.size(m.ty), alignment: a });
            offset += s;
            alignment = alignment.max(a);
        }
        StructLayoutOf { alignment, size: offset.div_ceil(alignment) * alignment, members: out }
    }

    /// The members that naga itself misplaces, in the struct `ty` and every struct it holds: a member
    /// without `@align` whose struct type (or array of one) naga aligns lower than WGSL does, because its
    /// layouter leaves that struct's `@align` members out, and which it therefore places at another offset.
    /// A shader compiled by naga (wgpu's) reads such a member there. The members after it, moved with it,
    /// are not listed: the one attribute puts them back too.
    fn naga_divergences(&self, ty: Handle<Type>, seen: &mut Vec<Handle<Type>>, out: &mut Vec<String>) {
        if seen.contains(&ty) {
            return;
        }
        seen.push(ty);
        let t = &self.module.types[ty];
        let TypeInner::Struct { ref members, .. } = t.inner else { return };
        let attrs = self.member_attrs(ty);
        let wgsl = self.struct_layout(ty);
        for (i, (m, w)) in members.iter().zip(&wgsl.members).enumerate() {
            let mut element = m.ty;
            while let TypeInner::Array { base, .. } = self.module.types[element].inner {
                element = base;
            }
            self.naga_divergences(element, seen, out);
            let naga_alignment = u64::from(self.layouter[m.ty].alignment.round_up(1));
            let has_align = attrs.get(i).is_some_and(|a| a.align.is_some());
            if !has_align && naga_alignment < w.alignment && u64::from(m.offset) != w.offset {
                out.push(format!(
                    "`{}` member {} `{}`: naga places it at offset {}, WGSL at {} (naga aligns `{}` to {}, leaving \
                     its `@align` members out, WGSL to {}); a shader compiled by naga reads it there: write \
                     `@align({})` on the member",
                    t.name.as_deref().unwrap_or(""),
                    i,
                    m.name.as_deref().unwrap_or(""),
                    m.offset,
                    w.offset,
                    self.spelling(element),
                    naga_alignment,
                    w.alignment,
                    w.alignment
                ));
            }
        }
    }

    /// A type as WGSL spells it, in the form bufkit writes.
    fn spelling(&self, ty: Handle<Type>) -> String {
        let t = &self.module.types[ty];
        match t.inner {
            TypeInner::Scalar(s) => scalar(s),
            TypeInner::Vector { size, scalar: s } => format!("vec{}<{}>", vector_size(size), scalar(s)),
            TypeInner::Matrix { columns, rows, scalar: s } => {
                format!("mat{}x{}<{}>", vector_size(columns), vector_size(rows), scalar(s))
            }
            TypeInner::Atomic(s) => format!("atomic<{}>", scalar(s)),
            TypeInner::Array { base, size, .. } => match size {
                ArraySize::Constant(n) => format!("array<{}, {}>", self.spelling(base), n),
                ArraySize::Dynamic => format!("array<{}>", self.spelling(base)),
                ArraySize::Pending(_) => format!("array<{}, (an override)>", self.spelling(base)),
            },
            TypeInner::Struct { .. } => t.name.clone().unwrap_or_default(),
            ref other => format!("{:?}", other),
        }
    }
}

fn vector_size(s: VectorSize) -> u8 {
    s as u8
}

fn scalar(s: Scalar) -> String {
    let kind = match s.kind {
        ScalarKind::Float => "f",
        ScalarKind::Sint => "i",
        ScalarKind::Uint => "u",
        ScalarKind::Bool => return "bool".to_string(),
        ScalarKind::AbstractInt => return "abstract-int".to_string(),
        ScalarKind::AbstractFloat => return "abstract-float".to_string(),
    };
    format!("{}{}", kind, u32::from(s.width) * 8)
}

#[derive(Clone, Copy, Default)]
struct MemberAttrs {
    align: Option<u64>,
    size: Option<u64>,
}

/// The `@align` and `@size` of each member of the struct declaration `decl`, in member order. naga's
/// module keeps neither (it folds them into the offsets), and its layouter leaves `@align` out of the
/// struct's alignment. `source` is the whole shader, for evaluating an attribute that is not a literal.
fn member_attributes(decl: &str, source: &str) -> Vec<MemberAttrs> {
    let b = decl.as_bytes();
    let mut i = match decl.find('{') {
        Some(k) => k + 1,
        None => return Vec::new(),
    };
    let mut out = Vec::new();
    let mut current = MemberAttrs::default();
    let mut has_content = false;
    // Template lists (`array<f32, 4>`) and parentheses hold commas that do not end a member; inside
    // parentheses `<` and `>` are operators.
    let mut angle = 0i32;
    let mut paren = 0i32;
    while i < b.len() {
        let c = b[i];
        if c == b'/' && b.get(i + 1) == Some(&b'/') {
            while i < b.len() && b[i] != b'\n' {
                i += 1;
            }
            continue;
        }
        if c == b'/' && b.get(i + 1) == Some(&b'*') {
            i = skip_block_comment(b, i);
            continue;
        }
        match c {
            b'@' => {
                i += 1;
                let start = i;
                while i < b.len() && (b[i].is_ascii_alphanumeric() || b[i] == b'_') {
                    i += 1;
                }
                let attr = &decl[start..i];
                let open = skip_blank(b, i);
                if b.get(open) == Some(&b'(') {
                    let close = matching_paren(b, open);
                    let expr = decl[open + 1..close.min(b.len())].trim().trim_end_matches(',').trim();
                    i = (close + 1).min(b.len());
                    match attr {
                        "align" => current.align = evaluate(expr, source),
                        "size" => current.size = evaluate(expr, source),
                        _ => {}
                    }
                }
                has_content = true;
                continue;
            }
            b'(' => paren += 1,
            b')' => paren -= 1,
            b'<' if paren == 0 => angle += 1,
            b'>' if paren == 0 => angle -= 1,
            b',' if angle == 0 && paren == 0 => {
                out.push(current);
                current = MemberAttrs::default();
                has_content = false;
            }
            b'}' if angle == 0 => break,
            c if !c.is_ascii_whitespace() => has_content = true,
            _ => {}
        }
        i += 1;
    }
    if has_content {
        out.push(current);
    }
    out
}

fn skip_block_comment(b: &[u8], mut i: usize) -> usize {
    // Block comments nest in WGSL.
    let mut depth = 0;
    while i < b.len() {
        if b[i] == b'/' && b.get(i + 1) == Some(&b'*') {
            depth += 1;
            i += 2;
        } else if b[i] == b'*' && b.get(i + 1) == Some(&b'/') {
            depth -= 1;
            i += 2;
            if depth == 0 {
                break;
            }
        } else {
            i += 1;
        }
    }
    i
}

fn skip_blank(b: &[u8], mut i: usize) -> usize {
    while i < b.len() && b[i].is_ascii_whitespace() {
        i += 1;
    }
    i
}

/// The index of the `)` that closes the `(` at `open`, or the end.
fn matching_paren(b: &[u8], open: usize) -> usize {
    let mut depth = 0;
    let mut i = open;
    while i < b.len() {
        match b[i] {
            b'(' => depth += 1,
            b')' => {
                depth -= 1;
                if depth == 0 {
                    return i;
                }
            }
            _ => {}
        }
        i += 1;
    }
    b.len()
}

/// An attribute's value: an integer literal as written, or else whatever naga makes of the expression in
/// the shader's scope.
fn evaluate(expr: &str, source: &str) -> Option<u64> {
    let digits = expr.trim_end_matches(['u', 'i']);
    let literal = match digits.strip_prefix("0x").or_else(|| digits.strip_prefix("0X")) {
        Some(hex) => u64::from_str_radix(hex, 16).ok(),
        None => digits.parse().ok(),
    };
    if literal.is_some() {
        return literal;
    }
    const PROBE: &str = "bufkit_attribute_value";
    let probe = format!("{}\nconst {}: u32 = u32({});\n", source, PROBE, expr);
    let module = ::naga::front::wgsl::parse_str(&probe).ok()?;
    let (_, constant) = module.constants.iter().find(|(_, c)| c.name.as_deref() == Some(PROBE))?;
    match module.global_expressions[constant.init] {
        ::naga::Expression::Literal(::naga::Literal::U32(v)) => Some(u64::from(v)),
        _ => None,
    }
}
