#[derive(ShaderType)]
struct R1 {
    #[shader(size(runtime))]
    data: [f32],
}
