use bufkit::{ShaderType, StorageBuffer, Vec3};

#[derive(ShaderType)]
pub struct Old {
    pub position: Vec3<f32>,
    pub weight: f32,
}

/// The number of bytes a value of `Old` takes in a buffer.
pub fn written() -> usize {
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&Old { position: Vec3::new(1.0, 2.0, 3.0), weight: 4.0 }).unwrap();
    buffer.as_ref().len()
}
