//! Shaders that visit every scalar of a WGSL struct in a fixed order: one copies each into a flat
//! `array<u32>`, the other stores a given word into each.
//!
//! The order is the one a reader of the declaration expects and the one `Fill` implementations follow on
//! the host: members in declaration order, vector components x, y, z, w, matrices column by column, arrays
//! element by element. The walk runs over naga's IR of the declaration, so the shader visits what the
//! shader compiler understood, not what a second parser of ours thinks the text says.

use std::fmt::Write;

use naga::{ArraySize, Handle, Module, ScalarKind, Type, TypeInner};

use crate::gpu::Space;
use crate::naga_layout::parse;

/// Deepest nesting the walk follows; WGSL types here are a few levels deep, and a cycle is impossible, but
/// the bound keeps a malformed module from recursing without end.
const MAX_DEPTH: u32 = 32;

#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Kind {
    F32,
    U32,
    I32,
}

/// One scalar of the struct: the WGSL expression that names it, relative to the root variable.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct ScalarPath {
    pub expr: String,
    pub kind: Kind,
}

/// Every scalar of struct `top` of `wgsl`, reached from the variable `root`. A runtime-sized array is
/// unrolled to `runtime_len` elements.
pub fn scalar_paths(wgsl: &str, top: &str, root: &str, runtime_len: u32) -> Result<Vec<ScalarPath>, String> {
    let module = parse(wgsl)?;
    let handle = find_struct(&module, top)?;
    let mut out = Vec::new();
    walk(&module, handle, root.to_string(), runtime_len, 0, &mut out)?;
    Ok(out)
}

fn find_struct(module: &Module, name: &str) -> Result<Handle<Type>, String> {
    module
        .types
        .iter()
        .find(|(_, ty)| ty.name.as_deref() == Some(name) && matches!(ty.inner, TypeInner::Struct { .. }))
        .map(|(h, _)| h)
        .ok_or_else(|| format!("no struct named {name}"))
}

fn kind_of(scalar: naga::Scalar) -> Result<Kind, String> {
    match (scalar.kind, scalar.width) {
        (ScalarKind::Float, 4) => Ok(Kind::F32),
        (ScalarKind::Uint, 4) => Ok(Kind::U32),
        (ScalarKind::Sint, 4) => Ok(Kind::I32),
        other => Err(format!("scalar {other:?} is not one the cases use")),
    }
}

const COMPONENTS: [&str; 4] = ["x", "y", "z", "w"];

fn walk(
    module: &Module,
    ty: Handle<Type>,
    expr: String,
    runtime_len: u32,
    depth: u32,
    out: &mut Vec<ScalarPath>,
) -> Result<(), String> {
    if depth > MAX_DEPTH {
        return Err(format!("types nested deeper than {MAX_DEPTH} at {expr}"));
    }
    match module.types[ty].inner {
        TypeInner::Scalar(s) => out.push(ScalarPath { expr, kind: kind_of(s)? }),
        TypeInner::Vector { size, scalar } => {
            let kind = kind_of(scalar)?;
            for c in COMPONENTS.iter().take(size as usize) {
                out.push(ScalarPath { expr: format!("{expr}.{c}"), kind });
            }
        }
        TypeInner::Matrix { columns, rows, scalar } => {
            let kind = kind_of(scalar)?;
            for c in 0..columns as usize {
                for r in 0..rows as usize {
                    out.push(ScalarPath { expr: format!("{expr}[{c}][{r}]"), kind });
                }
            }
        }
        TypeInner::Array { base, size, .. } => {
            let n = match size {
                ArraySize::Constant(n) => n.get(),
                ArraySize::Dynamic => runtime_len,
                ArraySize::Pending(_) => return Err(format!("array at {expr} has an override-sized length")),
            };
            for i in 0..n {
                walk(module, base, format!("{expr}[{i}]"), runtime_len, depth + 1, out)?;
            }
        }
        TypeInner::Struct { ref members, .. } => {
            for m in members {
                let name = m.name.as_deref().ok_or("a struct member without a name")?;
                walk(module, m.ty, format!("{expr}.{name}"), runtime_len, depth + 1, out)?;
            }
        }
        ref other => return Err(format!("type {other:?} at {expr} is not host-shareable data")),
    }
    Ok(())
}

/// The first runtime-sized array member of `top`, if any, as an expression on `root`.
fn runtime_member(wgsl: &str, top: &str, root: &str) -> Result<Option<String>, String> {
    let module = parse(wgsl)?;
    let handle = find_struct(&module, top)?;
    let TypeInner::Struct { ref members, .. } = module.types[handle].inner else { unreachable!() };
    Ok(members.iter().find_map(|m| match module.types[m.ty].inner {
        TypeInner::Array { size: ArraySize::Dynamic, .. } => {
            Some(format!("{root}.{}", m.name.as_deref().unwrap_or("")))
        }
        _ => None,
    }))
}

/// A shader that reads `top` from binding 0 (in `space`) and writes each scalar's bits, in order, to the
/// `array<u32>` at binding 1. For a struct ending in a runtime-sized array, the word after the scalars
/// holds `arrayLength` of that array. Returns the shader and its number of output words.
pub fn read_all_shader(wgsl: &str, top: &str, space: Space, runtime_len: u32) -> Result<(String, usize), String> {
    let paths = scalar_paths(wgsl, top, "input", runtime_len)?;
    let var = match space {
        Space::Uniform => "var<uniform>",
        Space::StorageRead => "var<storage, read>",
        Space::StorageReadWrite => "var<storage, read_write>",
    };
    let mut s = format!(
        "{wgsl}\n@group(0) @binding(0) {var} input: {top};\n\
         @group(0) @binding(1) var<storage, read_write> out: array<u32>;\n\
         @compute @workgroup_size(1) fn main() {{\n"
    );
    for (k, p) in paths.iter().enumerate() {
        let _ = writeln!(s, "    out[{k}] = bitcast<u32>({});", p.expr);
    }
    let mut words = paths.len();
    if let Some(rt) = runtime_member(wgsl, top, "input")? {
        let _ = writeln!(s, "    out[{words}] = arrayLength(&{rt});");
        words += 1;
    }
    s.push_str("}\n");
    Ok((s, words))
}

/// A shader that stores `values[k]` into the k-th scalar of `top` at binding 0 (`var<storage, read_write>`).
pub fn write_all_shader(wgsl: &str, top: &str, values: &[u32], runtime_len: u32) -> Result<String, String> {
    let paths = scalar_paths(wgsl, top, "output", runtime_len)?;
    if paths.len() != values.len() {
        return Err(format!("{} scalars to store, {} values given", paths.len(), values.len()));
    }
    let mut s = format!(
        "{wgsl}\n@group(0) @binding(0) var<storage, read_write> output: {top};\n\
         @compute @workgroup_size(1) fn main() {{\n"
    );
    for (p, v) in paths.iter().zip(values) {
        let ty = match p.kind {
            Kind::F32 => "f32",
            Kind::U32 => "u32",
            Kind::I32 => "i32",
        };
        let _ = writeln!(s, "    {} = bitcast<{ty}>({v:#010x}u);", p.expr);
    }
    s.push_str("}\n");
    Ok(s)
}

/// The first word where `got` differs from `expected`, with the scalar that word belongs to, or a length
/// difference. Used by every case check, and shown able to fail by the self-check.
pub fn compare_words(paths: &[ScalarPath], expected: &[u32], got: &[u32]) -> Result<(), String> {
    for (k, (e, g)) in expected.iter().zip(got).enumerate() {
        if e != g {
            let at = paths.get(k).map_or("(after the scalars)", |p| p.expr.as_str());
            return Err(format!("word {k} ({at}): expected {e:#010x}, got {g:#010x}"));
        }
    }
    if expected.len() != got.len() {
        return Err(format!("expected {} words, got {}", expected.len(), got.len()));
    }
    Ok(())
}
