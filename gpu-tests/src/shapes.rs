//! Seeded struct shapes, each written twice: as WGSL and as Rust structs deriving `ShaderType`.
//!
//! The derive runs at compile time, so the shapes live in a committed Rust file
//! (`tests/shapes/generated.rs`) that `cargo run --bin gen-shapes` rewrites; a test checks that the
//! committed file is what this generator produces.
//!
//! The generator also carries a plain model of the WGSL uniform rules. It is no oracle: the tests compare
//! bufkit with naga. The model only tells which shapes break exactly one rule, so that the reason each
//! side gives can be compared without depending on the order in which each walks a struct.

use std::fmt::Write;

pub const SEED: u64 = 0x6275_666b_6974_0001;
pub const COUNT: usize = 300;

/// splitmix64: tiny, seedable and identical on every platform.
pub struct Rng(u64);

impl Rng {
    pub fn new(seed: u64) -> Self {
        Self(seed)
    }

    pub fn next_u64(&mut self) -> u64 {
        self.0 = self.0.wrapping_add(0x9e37_79b9_7f4a_7c15);
        let mut z = self.0;
        z = (z ^ (z >> 30)).wrapping_mul(0xbf58_476d_1ce4_e5b9);
        z = (z ^ (z >> 27)).wrapping_mul(0x94d0_49bb_1331_11eb);
        z ^ (z >> 31)
    }

    /// Uniform in `0..n` (n > 0).
    pub fn below(&mut self, n: u64) -> u64 {
        self.next_u64() % n
    }

    /// True with probability `percent` / 100.
    pub fn chance(&mut self, percent: u64) -> bool {
        self.below(100) < percent
    }
}

#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Scalar {
    F32,
    U32,
    I32,
}

impl Scalar {
    fn wgsl(self) -> &'static str {
        match self {
            Scalar::F32 => "f32",
            Scalar::U32 => "u32",
            Scalar::I32 => "i32",
        }
    }
}

#[derive(Clone, Debug, PartialEq, Eq)]
pub enum Ty {
    Scalar(Scalar),
    Vector(u32, Scalar),
    /// Columns, rows; always of f32.
    Matrix(u32, u32),
    Array(Box<Ty>, u32),
    /// Index into the shape's struct list.
    Struct(usize),
    /// A runtime-sized array; only as the last field of the top struct.
    Runtime(Box<Ty>),
    /// The element count of the runtime-sized array; a `u32` to the shader.
    ArrayLength,
}

#[derive(Clone, Debug)]
pub struct Field {
    pub name: String,
    pub ty: Ty,
    pub align: Option<u64>,
    pub size: Option<u64>,
}

#[derive(Clone, Debug)]
pub struct StructDef {
    pub name: String,
    pub fields: Vec<Field>,
}

/// A set of structs in dependency order; the last one is the top struct.
#[derive(Clone, Debug)]
pub struct Shape {
    pub name: String,
    pub structs: Vec<StructDef>,
}

/// Alignment and size of a type by the WGSL rules; `size` of a runtime-sized array counts one element.
#[derive(Clone, Copy, Debug)]
pub struct Layout {
    pub align: u64,
    pub size: u64,
}

fn round_up(align: u64, n: u64) -> u64 {
    n.div_ceil(align) * align
}

impl Shape {
    pub fn top(&self) -> &StructDef {
        self.structs.last().expect("a shape has a top struct")
    }

    pub fn is_runtime_sized(&self) -> bool {
        self.top().fields.iter().any(|f| matches!(f.ty, Ty::Runtime(_)))
    }

    pub fn layout(&self, ty: &Ty) -> Layout {
        match ty {
            Ty::Scalar(_) | Ty::ArrayLength => Layout { align: 4, size: 4 },
            Ty::Vector(n, _) => vector_layout(*n),
            Ty::Matrix(c, r) => {
                let col = vector_layout(*r);
                Layout { align: col.align, size: u64::from(*c) * round_up(col.align, col.size) }
            }
            Ty::Array(e, n) => {
                let e = self.layout(e);
                Layout { align: e.align, size: u64::from(*n) * round_up(e.align, e.size) }
            }
            Ty::Runtime(e) => {
                let e = self.layout(e);
                Layout { align: e.align, size: round_up(e.align, e.size) }
            }
            Ty::Struct(i) => {
                let (layout, _) = self.struct_layout(*i);
                layout
            }
        }
    }

    /// The struct's layout and its member offsets.
    pub fn struct_layout(&self, index: usize) -> (Layout, Vec<u64>) {
        let mut offsets = Vec::new();
        let mut end = 0;
        let mut align = 1;
        for f in &self.structs[index].fields {
            let l = self.layout(&f.ty);
            let a = f.align.unwrap_or(l.align);
            let offset = round_up(a, end);
            offsets.push(offset);
            end = offset + f.size.unwrap_or(l.size);
            align = align.max(a);
        }
        (Layout { align, size: round_up(align, end) }, offsets)
    }

    /// Whether the type is a struct or an array of one.
    fn holds_struct(ty: &Ty) -> bool {
        match ty {
            Ty::Struct(_) => true,
            Ty::Array(e, _) | Ty::Runtime(e) => Self::holds_struct(e),
            _ => false,
        }
    }

    /// Every breach of the uniform address space rules, per struct and array type reachable from the top.
    pub fn uniform_faults(&self) -> Vec<String> {
        let mut faults = Vec::new();
        let mut seen_structs = vec![false; self.structs.len()];
        let mut seen_arrays: Vec<Ty> = Vec::new();
        self.collect_struct_faults(self.structs.len() - 1, &mut seen_structs, &mut seen_arrays, &mut faults);
        faults
    }

    fn collect_ty_faults(
        &self,
        ty: &Ty,
        seen_structs: &mut Vec<bool>,
        seen_arrays: &mut Vec<Ty>,
        out: &mut Vec<String>,
    ) {
        match ty {
            Ty::Struct(i) => self.collect_struct_faults(*i, seen_structs, seen_arrays, out),
            Ty::Array(e, _) | Ty::Runtime(e) => {
                self.collect_ty_faults(e, seen_structs, seen_arrays, out);
                if !seen_arrays.contains(ty) {
                    seen_arrays.push(ty.clone());
                    let l = self.layout(e);
                    let stride = round_up(l.align, l.size);
                    if !stride.is_multiple_of(16) {
                        out.push(format!("stride {stride}"));
                    }
                }
            }
            _ => {}
        }
    }

    fn collect_struct_faults(
        &self,
        index: usize,
        seen_structs: &mut Vec<bool>,
        seen_arrays: &mut Vec<Ty>,
        out: &mut Vec<String>,
    ) {
        if seen_structs[index] {
            return;
        }
        seen_structs[index] = true;
        let (_, offsets) = self.struct_layout(index);
        let fields = &self.structs[index].fields;
        for (i, f) in fields.iter().enumerate() {
            self.collect_ty_faults(&f.ty, seen_structs, seen_arrays, out);
            if matches!(f.ty, Ty::Struct(_) | Ty::Array(..) | Ty::Runtime(_)) {
                let required = self.layout(&f.ty).align.max(16);
                if !offsets[i].is_multiple_of(required) {
                    out.push(format!("offset of {}", f.name));
                }
            }
            if matches!(f.ty, Ty::Runtime(_)) {
                out.push(format!("unsized {}", f.name));
            }
            if i > 0 {
                if let Ty::Struct(_) = fields[i - 1].ty {
                    let required = round_up(16, self.layout(&fields[i - 1].ty).size);
                    if offsets[i] - offsets[i - 1] < required {
                        out.push(format!("gap before {}", f.name));
                    }
                }
            }
        }
    }

    pub fn wgsl(&self) -> String {
        let mut s = String::new();
        for def in &self.structs {
            let _ = write!(s, "struct {} {{", def.name);
            for f in &def.fields {
                s.push(' ');
                // A member holding a struct states its alignment, which WGSL gives it anyway: naga aligns a struct
                // by its members' types and leaves their `@align` out, and would place the member lower.
                let implied = Self::holds_struct(&f.ty).then(|| self.layout(&f.ty).align);
                if let Some(a) = f.align.or(implied) {
                    let _ = write!(s, "@align({a}) ");
                }
                if let Some(n) = f.size {
                    let _ = write!(s, "@size({n}) ");
                }
                let _ = write!(s, "{}: {},", f.name, self.wgsl_ty(&f.ty));
            }
            s.push_str(" }\n");
        }
        s
    }

    pub fn wgsl_ty(&self, ty: &Ty) -> String {
        match ty {
            Ty::Scalar(s) => s.wgsl().to_string(),
            Ty::ArrayLength => "u32".to_string(),
            Ty::Vector(n, s) => format!("vec{n}<{}>", s.wgsl()),
            Ty::Matrix(c, r) => format!("mat{c}x{r}<f32>"),
            Ty::Array(e, n) => format!("array<{}, {n}>", self.wgsl_ty(e)),
            Ty::Runtime(e) => format!("array<{}>", self.wgsl_ty(e)),
            Ty::Struct(i) => self.structs[*i].name.clone(),
        }
    }

    pub fn rust_ty(&self, ty: &Ty) -> String {
        match ty {
            Ty::Scalar(s) => s.wgsl().to_string(),
            Ty::ArrayLength => "::bufkit::ArrayLength".to_string(),
            Ty::Vector(n, s) => format!("::bufkit::Vec{n}<{}>", s.wgsl()),
            Ty::Matrix(c, r) => format!("::bufkit::Mat{c}x{r}<f32>"),
            Ty::Array(e, n) => format!("[{}; {n}]", self.rust_ty(e)),
            Ty::Runtime(e) => format!("::std::vec::Vec<{}>", self.rust_ty(e)),
            Ty::Struct(i) => self.structs[*i].name.clone(),
        }
    }
}

fn vector_layout(n: u32) -> Layout {
    match n {
        2 => Layout { align: 8, size: 8 },
        3 => Layout { align: 16, size: 12 },
        _ => Layout { align: 16, size: 16 },
    }
}

fn scalar(rng: &mut Rng) -> Scalar {
    [Scalar::F32, Scalar::U32, Scalar::I32][rng.below(3) as usize]
}

/// A field type from the types a struct can hold, using the structs defined before it.
fn field_ty(rng: &mut Rng, nested: &[usize], depth: u32) -> Ty {
    let roll = rng.below(100);
    if roll < 22 {
        Ty::Scalar(scalar(rng))
    } else if roll < 44 {
        Ty::Vector(2 + rng.below(3) as u32, scalar(rng))
    } else if roll < 54 {
        Ty::Matrix(2 + rng.below(3) as u32, 2 + rng.below(3) as u32)
    } else if roll < 72 && depth < 2 {
        Ty::Array(Box::new(array_element(rng, nested, depth + 1)), 1 + rng.below(4) as u32)
    } else if !nested.is_empty() {
        Ty::Struct(nested[rng.below(nested.len() as u64) as usize])
    } else {
        Ty::Vector(4, scalar(rng))
    }
}

/// Array elements lean towards 16-byte strides, so that a scalar array's stride does not drown every
/// other uniform fault of the shape.
fn array_element(rng: &mut Rng, nested: &[usize], depth: u32) -> Ty {
    if rng.chance(50) {
        match rng.below(3) {
            0 => Ty::Vector(3 + rng.below(2) as u32, scalar(rng)),
            1 => Ty::Matrix(2 + rng.below(3) as u32, 4),
            _ => Ty::Matrix(2, 2),
        }
    } else {
        field_ty(rng, nested, depth)
    }
}

/// Fields of a small struct (alignment 4 or 8, size below 16): the kind that uniform buffers refuse to
/// place at an unaligned offset or to follow closely.
fn small_ty(rng: &mut Rng) -> Ty {
    if rng.chance(60) {
        Ty::Scalar(scalar(rng))
    } else {
        Ty::Vector(2, scalar(rng))
    }
}

/// Attributes that are valid for the type: `@align` at least the type's alignment, `@size` at least its
/// size. An `@align` may raise a struct's alignment above its members' types', also in a struct that other
/// structs nest, where naga aligns it lower than WGSL (the declarations have to say more there).
fn attrs(rng: &mut Rng, layout: Layout, field: &mut Field) {
    if rng.chance(18) {
        field.align = Some(layout.align << rng.below(4));
    }
    if rng.chance(18) {
        // Mostly whole words, sometimes a ragged size to exercise the rounding of the next offset.
        let extra = if rng.chance(25) { 1 + rng.below(3) } else { 4 * rng.below(5) };
        field.size = Some(layout.size + extra);
    }
}

pub fn generate(seed: u64, count: usize) -> Vec<Shape> {
    let mut rng = Rng::new(seed);
    (0..count).map(|k| shape(&mut rng, k)).collect()
}

fn shape(rng: &mut Rng, k: usize) -> Shape {
    let mut shape = Shape { name: format!("shape_{k:03}"), structs: Vec::new() };
    let n_nested = rng.below(4) as usize;
    let mut small_structs = Vec::new();
    for s in 0..=n_nested {
        let is_top = s == n_nested;
        let nested: Vec<usize> = (0..s).collect();
        let small = !is_top && rng.chance(45);
        let n_fields = 1 + rng.below(if is_top {
            6
        } else if small {
            3
        } else {
            5
        }) as usize;
        let name = if is_top { "Top".to_string() } else { format!("Inner{s}") };
        let mut def = StructDef { name, fields: Vec::new() };
        let mut tys: Vec<Ty> =
            (0..n_fields).map(|_| if small { small_ty(rng) } else { field_ty(rng, &nested, 0) }).collect();
        if small {
            small_structs.push(s);
        }
        // A small struct first and something right after it: at offset 0 the struct itself is placed
        // well, so what the uniform rules see is the gap behind it.
        if is_top && !small_structs.is_empty() && rng.chance(30) {
            tys.insert(0, Ty::Struct(small_structs[rng.below(small_structs.len() as u64) as usize]));
        }
        let runtime = is_top && rng.chance(15);
        if runtime {
            tys.push(Ty::Runtime(Box::new(field_ty(rng, &nested, 1))));
            if rng.chance(60) {
                let at = rng.below(n_fields as u64) as usize;
                tys[at] = Ty::ArrayLength;
            }
        }
        for (i, ty) in tys.into_iter().enumerate() {
            let mut field = Field { name: format!("f{s}_{i}"), ty, align: None, size: None };
            if !matches!(field.ty, Ty::Runtime(_)) {
                let layout = shape.layout(&field.ty);
                attrs(rng, layout, &mut field);
            }
            def.fields.push(field);
        }
        shape.structs.push(def);
    }
    shape
}

/// The Rust source of the committed shapes file.
pub fn render_rust(shapes: &[Shape]) -> String {
    let mut s = String::new();
    s.push_str("// Generated by `cargo run --bin gen-shapes` from src/shapes.rs; edit the generator, not this file.\n");
    s.push_str("#![allow(dead_code, non_snake_case)]\n\n");
    s.push_str("use super::{Case, DerivedLayout};\n\n");
    for shape in shapes {
        let _ = writeln!(s, "mod {} {{", shape.name);
        s.push_str("    use super::DerivedLayout;\n");
        s.push_str("    use ::bufkit::ShaderType;\n\n");
        let _ = writeln!(s, "    pub const WGSL: &str = {:?};\n", shape.wgsl());
        for def in &shape.structs {
            s.push_str("    #[derive(::bufkit::ShaderType, ::bufkit::WgslStruct)]\n");
            let _ = writeln!(s, "    pub struct {} {{", def.name);
            for f in &def.fields {
                let mut items = Vec::new();
                if let Some(a) = f.align {
                    items.push(format!("align({a})"));
                }
                if let Some(n) = f.size {
                    items.push(format!("size({n})"));
                }
                if matches!(f.ty, Ty::Runtime(_)) {
                    items.push("size(runtime)".to_string());
                }
                let attr = if items.is_empty() { String::new() } else { format!("#[shader({})] ", items.join(", ")) };
                let _ = writeln!(s, "        {attr}pub {}: {},", f.name, shape.rust_ty(&f.ty));
            }
            s.push_str("    }\n\n");
        }
        s.push_str("    pub fn layouts() -> Vec<DerivedLayout> {\n        vec![\n");
        for def in &shape.structs {
            let _ = writeln!(s, "            derived!({}, {}),", def.name, def.fields.len());
        }
        s.push_str("        ]\n    }\n\n");
        s.push_str("    pub fn uniform_check() {\n        (<Top as ShaderType>::UNIFORM_COMPAT_ASSERT)()\n    }\n\n");
        s.push_str("    pub fn declarations() -> String {\n        ::bufkit::wgsl_declarations::<Top>()\n    }\n\n");
        s.push_str("    pub fn check(wgsl: &str) -> Result<(), ::bufkit::naga::Mismatch> {\n        ::bufkit::naga::check::<Top>(wgsl, \"Top\")\n    }\n");
        s.push_str("}\n\n");
    }
    s.push_str("pub const CASES: &[Case] = &[\n");
    for shape in shapes {
        let faults = shape.uniform_faults();
        let _ = writeln!(
            s,
            "    Case {{ name: {:?}, wgsl: {}::WGSL, layouts: {}::layouts, uniform_check: {}::uniform_check, declarations: {}::declarations, check: {}::check, runtime_sized: {}, model_faults: {} }},",
            shape.name,
            shape.name,
            shape.name,
            shape.name,
            shape.name,
            shape.name,
            shape.is_runtime_sized(),
            faults.len(),
        );
    }
    s.push_str("];\n");
    s
}
