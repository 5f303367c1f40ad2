// Sizes that no shader declares (naga and wgpu take types below 2 GiB) are errors at the field, where the
// WGSL members are evaluated: a large array, and an element count past `u32`, which WGSL cannot spell.
use bufkit::{ShaderType, Vec4, WgslStruct};

#[derive(ShaderType, WgslStruct)]
struct Huge {
    a: u32,
    many: [Vec4<f32>; 134_217_728],
//~       ^ this type's WGSL size is 2 GiB or more, which no shader declares (naga and wgpu take types below 2 GiB)
}

#[derive(ShaderType, WgslStruct)]
struct Countless {
    more: [f32; 5_000_000_000],
//~       ^ this type's WGSL size is 2 GiB or more
}

#[derive(ShaderType, WgslStruct)]
struct TooFar {
    a: [Vec4<f32>; 67_108_864],
    b: [Vec4<f32>; 67_108_864],
//~    ^ this member ends 2 GiB or more into its WGSL struct, past what naga and wgpu take
}

#[derive(ShaderType, WgslStruct)]
struct Fits {
    a: u32,
    // The largest that naga takes: 2 GiB less 16 bytes, then the struct's own size, also below 2 GiB.
    many: [Vec4<f32>; 134_217_726],
}

const _: &[bufkit::WgslMember] = <Huge as WgslStruct>::WGSL_MEMBERS;
const _: &[bufkit::WgslMember] = <Countless as WgslStruct>::WGSL_MEMBERS;
const _: &[bufkit::WgslMember] = <TooFar as WgslStruct>::WGSL_MEMBERS;
const _: &[bufkit::WgslMember] = <Fits as WgslStruct>::WGSL_MEMBERS;

fn main() {}
