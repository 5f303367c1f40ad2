#[derive(ShaderType)]
struct C {
    #[shader(size(8))]
    a: u32,
    #[doc = "not a shader attribute"]
    #[shader(align(16))]
    b: f32,
    c: u32,
}
