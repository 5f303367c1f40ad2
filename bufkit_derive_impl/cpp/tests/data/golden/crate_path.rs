// A struct that names the runtime library through a crate of its own: every path of the expansions starts
// with that path instead of `::bufkit`.
#[derive(ShaderType, WgslStruct)]
#[shader(crate = "::engine::gpu")]
struct Particles {
    count: ArrayLength,
    #[shader(size(runtime))]
    items: Vec<Vec4<f32>>,
}
