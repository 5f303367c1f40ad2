#[derive(ShaderType)]
pub struct R {
    len: ArrayLength,
    #[shader(size(runtime))]
    data: Vec<u32>
}
