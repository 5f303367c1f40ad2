//! What the shader compiler itself makes of a WGSL struct: member offsets, alignment and size from
//! naga's layouter, and naga's validator verdict for the uniform address space.

use naga::valid::{Capabilities, Disalignment, GlobalVariableError, ValidationError, ValidationFlags, Validator};

/// The layout of one named struct.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct StructLayout {
    pub name: String,
    pub alignment: u64,
    /// For a struct ending in a runtime-sized array: its size with one element.
    pub size: u64,
    pub members: Vec<(String, u64)>,
}

/// Why a struct is refused in the uniform address space, in terms both naga and bufkit can state.
#[derive(Clone, Debug, PartialEq, Eq)]
pub enum UniformFault {
    /// An array's element stride is not a multiple of 16.
    ArrayStride { stride: u64 },
    /// A struct- or array-typed member at an offset that is not a multiple of `required`.
    MemberOffset { field: String, offset: u64, required: u64 },
    /// A member placed fewer than `required` bytes after the struct-typed member before it.
    MemberGap { prev_field: String, field: String, gap: u64, required: u64 },
    /// A runtime-sized array (bufkit's message does not name the field, so neither side's is kept).
    Unsized,
    /// Anything else, as the tool words it.
    Other(String),
}

pub fn parse(wgsl: &str) -> Result<naga::Module, String> {
    naga::front::wgsl::parse_str(wgsl).map_err(|e| e.emit_to_string(wgsl))
}

/// Layouts of every named struct of `wgsl`, in declaration order.
pub fn struct_layouts(wgsl: &str) -> Result<Vec<StructLayout>, String> {
    let module = parse(wgsl)?;
    let mut layouter = naga::proc::Layouter::default();
    layouter.update(module.to_ctx()).map_err(|e| e.to_string())?;
    let mut out = Vec::new();
    for (handle, ty) in module.types.iter() {
        if let naga::TypeInner::Struct { ref members, span } = ty.inner {
            let Some(name) = ty.name.clone() else { continue };
            out.push(StructLayout {
                name,
                alignment: u64::from(layouter[handle].alignment.round_up(1)),
                size: u64::from(span),
                members: members.iter().map(|m| (m.name.clone().unwrap_or_default(), u64::from(m.offset))).collect(),
            });
        }
    }
    Ok(out)
}

/// naga's verdict on `var<uniform>` of the struct `top` declared in `wgsl`.
pub fn uniform_verdict(wgsl: &str, top: &str) -> Result<(), UniformFault> {
    let source = format!("{wgsl}\n@group(0) @binding(0) var<uniform> probe: {top};\n");
    let module = parse(&source).map_err(UniformFault::Other)?;
    let err = match Validator::new(ValidationFlags::all(), Capabilities::all()).validate(&module) {
        Ok(_) => return Ok(()),
        Err(e) => e.into_inner(),
    };
    let ValidationError::GlobalVariable { source: GlobalVariableError::Alignment(_, ty, fault), .. } = &err else {
        return Err(UniformFault::Other(err.to_string()));
    };
    let member_name = |index: u32| -> String {
        match &module.types[*ty].inner {
            naga::TypeInner::Struct { members, .. } => {
                members.get(index as usize).and_then(|m| m.name.clone()).unwrap_or_default()
            }
            _ => String::new(),
        }
    };
    let member_offset = |index: u32| -> u64 {
        match &module.types[*ty].inner {
            naga::TypeInner::Struct { members, .. } => members.get(index as usize).map_or(0, |m| u64::from(m.offset)),
            _ => 0,
        }
    };
    Err(match *fault {
        Disalignment::ArrayStride { stride, .. } => UniformFault::ArrayStride { stride: u64::from(stride) },
        Disalignment::MemberOffset { index, offset, alignment } => UniformFault::MemberOffset {
            field: member_name(index),
            offset: u64::from(offset),
            required: u64::from(alignment.round_up(1)),
        },
        Disalignment::MemberOffsetAfterStruct { index, offset, expected } => {
            let prev = member_offset(index - 1);
            UniformFault::MemberGap {
                prev_field: member_name(index - 1),
                field: member_name(index),
                gap: u64::from(offset) - prev,
                required: u64::from(expected) - prev,
            }
        }
        Disalignment::UnsizedMember { .. } => UniformFault::Unsized,
        ref other => UniformFault::Other(other.to_string()),
    })
}

/// A struct's layout as bufkit's `METADATA` gives it.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct DerivedLayout {
    pub name: &'static str,
    pub min_size: u64,
    pub offsets: Vec<u64>,
}

/// Compares naga's layouts with the derived ones, struct by struct, and names the first difference: member
/// offsets and spans, what a shader reads. (A struct's alignment is not in naga's IR; naga's layouter gives
/// a struct whose members' `@align` raise it a lower figure than WGSL, and places the struct by it where a
/// member does not state its alignment, which the offsets of the struct holding it show.)
pub fn compare_layouts(naga: &[StructLayout], derived: &[DerivedLayout]) -> Result<(), String> {
    if naga.len() != derived.len() {
        return Err(format!("naga has {} structs, bufkit {}", naga.len(), derived.len()));
    }
    for (n, d) in naga.iter().zip(derived) {
        if n.name != d.name {
            return Err(format!("struct {} against {}", n.name, d.name));
        }
        let offsets: Vec<u64> = n.members.iter().map(|m| m.1).collect();
        if let Some(i) = (0..offsets.len().min(d.offsets.len())).find(|&i| offsets[i] != d.offsets[i]) {
            return Err(format!(
                "{}.{}: naga offset {}, bufkit offset {}",
                n.name, n.members[i].0, offsets[i], d.offsets[i]
            ));
        }
        if offsets.len() != d.offsets.len() {
            return Err(format!("{}: naga has {} members, bufkit {}", n.name, offsets.len(), d.offsets.len()));
        }
        if n.size != d.min_size {
            return Err(format!("{}: naga size {}, bufkit minimum size {}", n.name, n.size, d.min_size));
        }
    }
    Ok(())
}

/// Reads bufkit's uniform-check panic message back into a [`UniformFault`].
pub fn parse_bufkit_fault(message: &str) -> UniformFault {
    // Where the rule broke, after the rule's own words: ` (in `Shape3.m2`)`.
    let message = match message.rfind(" (in `") {
        Some(at) if message.ends_with("`)") => &message[..at],
        _ => message,
    };
    fn quoted(s: &str, n: usize) -> Option<String> {
        s.split('\'').nth(2 * n + 1).map(str::to_string)
    }
    fn numbers(s: &str) -> Vec<u64> {
        s.split(|c: char| !c.is_ascii_digit()).filter(|t| !t.is_empty()).filter_map(|t| t.parse().ok()).collect()
    }
    // Field names hold digits too: count numbers only after the last quote.
    let tail = message.rsplit('\'').next().unwrap_or("");
    let nums = numbers(tail);
    if message.starts_with("offset of field '") {
        if let (Some(field), [required, offset]) = (quoted(message, 0), nums.as_slice()) {
            return UniformFault::MemberOffset { field, offset: *offset, required: *required };
        }
    }
    if message.starts_with("offset between fields '") {
        if let (Some(prev_field), Some(field), [required, gap]) =
            (quoted(message, 0), quoted(message, 1), nums.as_slice())
        {
            return UniformFault::MemberGap { prev_field, field, gap: *gap, required: *required };
        }
    }
    if message.starts_with("array stride must be a multiple of 16") {
        if let [_, stride] = numbers(message).as_slice() {
            return UniformFault::ArrayStride { stride: *stride };
        }
    }
    if message.starts_with("runtime-sized arrays are not allowed in a uniform buffer") {
        return UniformFault::Unsized;
    }
    UniformFault::Other(message.to_string())
}
