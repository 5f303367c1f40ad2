#[derive(ShaderType)]
struct A {
    a: u32,
}
const S: &str = "never closed;
