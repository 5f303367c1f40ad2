//! A vertex entry point checked against the vertex buffers a pipeline gives it: every `@location` the shader
//! reads must come from one attribute of one buffer, whose format the shader reads as the input's type.

use alloc::string::{String, ToString};
use alloc::vec::Vec;

use crate::naga_line::{Binding, Handle, Module, ShaderStage, Type, TypeInner};

use super::ir::Shader;
use super::{parse, Mismatch};
use crate::{VertexAttribute, VertexLayout};

/// The vertex structs of a pipeline's vertex buffers, in slot order: a struct deriving
/// [`VertexLayout`](crate::VertexLayout), or a tuple of up to four.
pub trait VertexBuffers {
    /// Every buffer's struct name with its attributes and their member names.
    #[doc(hidden)]
    fn buffers() -> Vec<(&'static str, &'static [VertexAttribute], &'static [&'static str])>;
}

impl<V: VertexLayout> VertexBuffers for V {
    fn buffers() -> Vec<(&'static str, &'static [VertexAttribute], &'static [&'static str])> {
        alloc::vec![(V::WGSL_NAME, V::ATTRIBUTES, V::WGSL_MEMBERS)]
    }
}

macro_rules! tuples {
    ($(($($v:ident),+))*) => {$(
        impl<$($v: VertexLayout),+> VertexBuffers for ($($v,)+) {
            fn buffers() -> Vec<(&'static str, &'static [VertexAttribute], &'static [&'static str])> {
                alloc::vec![$(($v::WGSL_NAME, $v::ATTRIBUTES, $v::WGSL_MEMBERS)),+]
            }
        }
    )*};
}

tuples! {
    (A)
    (A, B)
    (A, B, C)
    (A, B, C, D)
}

/// Compares the inputs of the vertex entry point `entry_point` of the WGSL source `wgsl` with the vertex
/// buffers `B` (one struct deriving `VertexLayout`, or a tuple of them in slot order). Every `@location` the
/// shader reads, as an argument or a member of an argument's struct, must be given by exactly one
/// attribute, whose format the shader reads as the input's type (`vec4<f32>` for `unorm8x4`); no two
/// attributes may feed one location. Each difference is a line:
///
/// ```
/// use bufkit::{Vec3, VertexLayout};
///
/// #[derive(VertexLayout)]
/// struct Vertex { position: Vec3<f32>, color: [u8; 4] }
///
/// let shader = "@vertex fn vs(@location(0) p: vec3<f32>, @location(1) c: vec4<f32>, @location(2) uv: vec2<f32>)
///               -> @builtin(position) vec4<f32> { return vec4<f32>(p, c.x + uv.x); }";
/// let err = bufkit::naga::check_vertex::<Vertex>(shader, "vs").unwrap_err();
/// assert_eq!(err.differences(), [
///     "location 1 `c`: vec4<f32> in the shader, `Vertex.color` is uint8x4, read as vec4<u32>",
///     "location 2 `uv`: vec2<f32> in the shader, and no vertex buffer gives it",
/// ]);
/// ```
///
/// A format's values fill an input of more or fewer components too (the missing ones read as 0, and the
/// fourth as 1), but the check asks for the format's own type, so that a changed field is not read as a
/// default silently: spell the input as the format's type and extend it in the shader.
pub fn check_vertex<B: VertexBuffers>(wgsl: &str, entry_point: &str) -> Result<(), Mismatch> {
    let buffers = buffers_name::<B>();
    let module = parse(wgsl, entry_point, buffers).map_err(|mut m| {
        m.what = "vertex entry point";
        m
    })?;
    check_vertex_module::<B>(&module, entry_point)
}

/// [`check_vertex`] on a module that naga made already.
pub fn check_vertex_module<B: VertexBuffers>(module: &Module, entry_point: &str) -> Result<(), Mismatch> {
    let mut differences = Vec::new();
    match Shader::new(module) {
        Ok(shader) => compare(module, &shader, entry_point, &B::buffers(), &mut differences),
        Err(line) => differences.push(line),
    }
    if differences.is_empty() {
        Ok(())
    } else {
        Err(Mismatch::new("vertex entry point", entry_point, buffers_name::<B>(), differences))
    }
}

fn buffers_name<B: VertexBuffers>() -> String {
    let names: Vec<&str> = B::buffers().iter().map(|b| b.0).collect();
    names.join("`, `")
}

/// One input of the entry point: its location, what the shader calls it and its type.
struct Input {
    location: u32,
    name: String,
    ty: Handle<Type>,
}

fn inputs(module: &Module, args: &[crate::naga_line::FunctionArgument]) -> Vec<Input> {
    let mut out = Vec::new();
    for arg in args {
        let arg_name = arg.name.clone().unwrap_or_else(|| "an argument".to_string());
        match &arg.binding {
            Some(Binding::Location { location, .. }) => {
                out.push(Input { location: *location, name: arg_name, ty: arg.ty })
            }
            Some(Binding::BuiltIn(_)) => {}
            None => {
                if let TypeInner::Struct { members, .. } = &module.types[arg.ty].inner {
                    for m in members {
                        if let Some(Binding::Location { location, .. }) = &m.binding {
                            let member = m.name.clone().unwrap_or_default();
                            out.push(Input {
                                location: *location,
                                name: alloc::format!("{arg_name}.{member}"),
                                ty: m.ty,
                            });
                        }
                    }
                }
            }
        }
    }
    out.sort_by_key(|i| i.location);
    out
}

fn compare(
    module: &Module,
    shader: &Shader<'_>,
    entry_point: &str,
    buffers: &[(&'static str, &'static [VertexAttribute], &'static [&'static str])],
    out: &mut Vec<String>,
) {
    let Some(ep) = module.entry_points.iter().find(|e| e.name == entry_point && e.stage == ShaderStage::Vertex) else {
        let names: Vec<&str> =
            module.entry_points.iter().filter(|e| e.stage == ShaderStage::Vertex).map(|e| e.name.as_str()).collect();
        out.push(alloc::format!(
            "no vertex entry point `{entry_point}` in the shader (its vertex entry points: {})",
            if names.is_empty() { "none".to_string() } else { alloc::format!("`{}`", names.join("`, `")) }
        ));
        return;
    };

    // Every attribute by its location, and the locations that two of them feed.
    let mut given: Vec<(u32, String, VertexAttribute)> = Vec::new();
    for (name, attributes, members) in buffers {
        for (a, member) in attributes.iter().zip(members.iter()) {
            let field = alloc::format!("{name}.{member}");
            if let Some((_, other, _)) = given.iter().find(|g| g.0 == a.shader_location) {
                out.push(alloc::format!(
                    "location {}: given by both `{other}` and `{field}`: a pipeline's attributes need locations of \
                     their own",
                    a.shader_location
                ));
            } else {
                given.push((a.shader_location, field, *a));
            }
        }
    }

    for input in inputs(module, &ep.function.arguments) {
        let spelled = shader.spelling(input.ty);
        match given.iter().find(|g| g.0 == input.location) {
            None => out.push(alloc::format!(
                "location {} `{}`: {spelled} in the shader, and no vertex buffer gives it",
                input.location,
                input.name
            )),
            Some((_, field, a)) if a.format.wgsl_type() != spelled => out.push(alloc::format!(
                "location {} `{}`: {spelled} in the shader, `{field}` is {}, read as {}",
                input.location,
                input.name,
                a.format,
                a.format.wgsl_type()
            )),
            Some(_) => {}
        }
    }
}
