#[derive(ShaderType)]
pub struct A {
    pub a: u32,
}
