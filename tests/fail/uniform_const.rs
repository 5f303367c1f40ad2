// A type meant for uniform buffers checked once at compile time: a broken rule stops the build at the
// assertion, with the rule's message; storage-only types and types that follow the rules build.
use bufkit::{ShaderType, Vec4};

#[derive(ShaderType)]
struct Small {
    v: f32,
}

#[derive(ShaderType)]
struct Gap {
    s: Small,
    f: f32,
}

#[derive(ShaderType)]
struct Weights {
    w: [f32; 4],
}

#[derive(ShaderType)]
struct Holder {
    first: Vec4<f32>,
    weights: Weights,
}

#[derive(ShaderType)]
struct Camera {
    view: [Vec4<f32>; 4],
    exposure: f32,
}

const _: () = bufkit::assert_uniform::<Camera>();
const _: () = bufkit::assert_uniform::<Gap>();
//~           ^ offset between fields 's' and 'f' must be at least 16 (currently: 4) (in `Gap`)
const _: () = bufkit::assert_uniform::<Holder>();
//~           ^ array stride must be a multiple of 16 in a uniform buffer (current stride: 4) (in `Holder.weights.w`)

fn main() {}
