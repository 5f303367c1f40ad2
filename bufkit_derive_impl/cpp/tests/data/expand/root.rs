#[derive(ShaderType)]
struct Rooted {
    a: u32,
}
