//! What naga's IR says of a shader's types: their names, WGSL spellings and layouts (member offsets, struct
//! spans, array strides), which naga's back ends compile and a GPU therefore reads. Nothing here reads the
//! shader's text: every spelling that naga accepts means what naga makes of it.

use core::fmt::Write;

use crate::naga_line::proc::Layouter;
use crate::naga_line::{ArraySize, Handle, Module, Scalar, ScalarKind, Type, TypeInner, VectorSize};

/// A module with naga's layout of its types.
pub(crate) struct Shader<'a> {
    module: &'a Module,
    layouter: Layouter,
}

/// An array type, one level: its element type, its count (`None` when runtime-sized) and its stride.
pub(crate) struct ArrayLevel {
    pub element: Handle<Type>,
    pub count: ArrayCount,
    pub stride: u64,
}

#[derive(Clone, Copy, PartialEq, Eq)]
pub(crate) enum ArrayCount {
    Fixed(u64),
    Runtime,
    /// Set by a pipeline-overridable constant, known only when the pipeline is created.
    Override,
}

impl<'a> Shader<'a> {
    /// Lays the module's types out as naga does. A module whose types naga cannot lay out is an error line.
    pub fn new(module: &'a Module) -> Result<Self, String> {
        let mut layouter = Layouter::default();
        // The layouter checks that every type names only types before it, so that indexing the module's types
        // with the handles they hold cannot fail afterwards.
        layouter.update(module.to_ctx()).map_err(|e| format!("naga cannot lay the shader's types out: {}", e))?;
        Ok(Shader { module, layouter })
    }

    /// The struct named `name`, or the line saying why there is not exactly one.
    pub fn find_struct(&self, name: &str) -> Result<Handle<Type>, String> {
        let mut found = None;
        let mut count = 0usize;
        for (handle, ty) in self.module.types.iter() {
            if ty.name.as_deref() == Some(name) && matches!(ty.inner, TypeInner::Struct { .. }) {
                found.get_or_insert(handle);
                count += 1;
            }
        }
        match found {
            Some(handle) if count == 1 => Ok(handle),
            Some(_) => Err(format!("the shader declares {} structs named `{}`", count, name)),
            None => Err(format!("no struct `{}` in the shader (it declares {})", name, self.struct_names())),
        }
    }

    /// The names of the module's structs, for a line: the first few, and how many more.
    fn struct_names(&self) -> String {
        const SHOWN: usize = 8;
        let names: Vec<&str> = self
            .module
            .types
            .iter()
            .filter(|(_, t)| matches!(t.inner, TypeInner::Struct { .. }))
            .filter_map(|(_, t)| t.name.as_deref())
            .collect();
        if names.is_empty() {
            return "none".to_string();
        }
        let mut out = String::new();
        for (i, n) in names.iter().take(SHOWN).enumerate() {
            if i > 0 {
                out.push_str(", ");
            }
            let _ = write!(out, "`{}`", n);
        }
        if names.len() > SHOWN {
            let _ = write!(out, " and {} more", names.len() - SHOWN);
        }
        out
    }

    pub fn ty(&self, ty: Handle<Type>) -> &'a Type {
        &self.module.types[ty]
    }

    /// The type's name, or nothing.
    pub fn name(&self, ty: Handle<Type>) -> &'a str {
        self.ty(ty).name.as_deref().unwrap_or("")
    }

    /// naga's alignment of the type. For a struct this is the largest of its members' types' alignments:
    /// naga leaves out the `@align` of the members.
    pub fn alignment(&self, ty: Handle<Type>) -> u64 {
        u64::from(self.layouter[ty].alignment.round_up(1))
    }

    /// naga's size of the type: a struct's span, a runtime-sized array's stride (one element).
    pub fn size(&self, ty: Handle<Type>) -> u64 {
        u64::from(self.layouter[ty].size)
    }

    /// The type as an array, if it is one.
    pub fn array(&self, ty: Handle<Type>) -> Option<ArrayLevel> {
        let TypeInner::Array { base, size, stride } = self.ty(ty).inner else { return None };
        let count = match size {
            ArraySize::Constant(n) => ArrayCount::Fixed(u64::from(n.get())),
            ArraySize::Dynamic => ArrayCount::Runtime,
            ArraySize::Pending(_) => ArrayCount::Override,
        };
        Some(ArrayLevel { element: base, count, stride: u64::from(stride) })
    }

    /// The innermost element type of an array of arrays, or the type itself.
    pub fn innermost(&self, mut ty: Handle<Type>) -> Handle<Type> {
        while let Some(level) = self.array(ty) {
            ty = level.element;
        }
        ty
    }

    pub fn is_struct(&self, ty: Handle<Type>) -> bool {
        matches!(self.ty(ty).inner, TypeInner::Struct { .. })
    }

    /// The type as WGSL spells it, in the form bufkit writes (`array<vec3<f32>, 4>`, a struct by its name).
    pub fn spelling(&self, ty: Handle<Type>) -> String {
        // Arrays of arrays nest as deep as the shader writes them: a loop, not a recursion.
        let mut counts = Vec::new();
        let mut element = ty;
        while let Some(level) = self.array(element) {
            counts.push((level.count, self.override_name(element)));
            element = level.element;
        }
        let mut out = String::new();
        for _ in &counts {
            out.push_str("array<");
        }
        self.write_leaf(element, &mut out);
        for (count, override_name) in counts.iter().rev() {
            match count {
                ArrayCount::Fixed(n) => {
                    let _ = write!(out, ", {}>", n);
                }
                ArrayCount::Runtime => out.push('>'),
                ArrayCount::Override => {
                    let _ = write!(out, ", {}>", override_name);
                }
            }
        }
        out
    }

    /// The name of the override that sets an array's count, for its spelling.
    fn override_name(&self, ty: Handle<Type>) -> String {
        match self.ty(ty).inner {
            TypeInner::Array { size: ArraySize::Pending(h), .. } => match self.module.overrides.try_get(h) {
                Ok(o) => o.name.clone().unwrap_or_else(|| "an override".to_string()),
                Err(_) => "an override".to_string(),
            },
            _ => String::new(),
        }
    }

    fn write_leaf(&self, ty: Handle<Type>, out: &mut String) {
        let t = self.ty(ty);
        match t.inner {
            TypeInner::Scalar(s) => write_scalar(s, out),
            TypeInner::Vector { size, scalar } => {
                let _ = write!(out, "vec{}<", vector_size(size));
                write_scalar(scalar, out);
                out.push('>');
            }
            TypeInner::Matrix { columns, rows, scalar } => {
                let _ = write!(out, "mat{}x{}<", vector_size(columns), vector_size(rows));
                write_scalar(scalar, out);
                out.push('>');
            }
            TypeInner::Atomic(s) => {
                out.push_str("atomic<");
                write_scalar(s, out);
                out.push('>');
            }
            TypeInner::Struct { .. } => out.push_str(t.name.as_deref().unwrap_or("(a struct without a name)")),
            ref other => {
                let _ = write!(out, "{:?}", other);
            }
        }
    }
}

fn vector_size(s: VectorSize) -> u8 {
    s as u8
}

fn write_scalar(s: Scalar, out: &mut String) {
    let kind = match s.kind {
        ScalarKind::Float => "f",
        ScalarKind::Sint => "i",
        ScalarKind::Uint => "u",
        ScalarKind::Bool => return out.push_str("bool"),
        ScalarKind::AbstractInt => return out.push_str("abstract-int"),
        ScalarKind::AbstractFloat => return out.push_str("abstract-float"),
    };
    let _ = write!(out, "{}{}", kind, u32::from(s.width) * 8);
}
