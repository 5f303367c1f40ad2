// A packed struct: one error at `packed`, from both derives, instead of the compiler's about unaligned
// references inside the expansion.
use bufkit::{ShaderType, WgslStruct};

#[derive(ShaderType, WgslStruct)]
#[repr(C, packed)]
//~       ^ first: `repr(packed)` is not supported
struct Packed {
    a: u32,
    b: f32,
}

#[derive(ShaderType)]
#[repr(packed(4))]
//~    ^ `repr(packed)` is not supported
struct PackedTo {
    a: u32,
}

// Other representations are the user's to choose.
#[derive(ShaderType)]
#[repr(C, align(16))]
struct Aligned {
    a: u32,
}

fn main() {}
