use bufkit::{ShaderType, StorageBuffer, Vec4};

#[derive(ShaderType, Debug, PartialEq)]
struct New {
    color: Vec4<f32>,
    size: f32,
}

fn main() {
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&New { color: Vec4::new(1.0, 0.0, 0.0, 1.0), size: 2.0 }).unwrap();
    assert_eq!(buffer.as_ref().len(), 32);
    assert_eq!(old::written(), 16);
    println!("two versions ok");
}
