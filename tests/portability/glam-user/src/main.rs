use bufkit::{ShaderType, StorageBuffer};

#[derive(ShaderType, Debug, PartialEq)]
struct Shapes {
    position: glam::Vec3,
    cell: glam::IVec2,
    ids: glam::UVec4,
    transform: glam::Mat4,
    normal: mint::Vector3<f32>,
}

fn main() {
    let s = Shapes {
        position: glam::Vec3::new(1.0, 2.0, 3.0),
        cell: glam::IVec2::new(-1, 2),
        ids: glam::UVec4::new(1, 2, 3, 4),
        transform: glam::Mat4::IDENTITY,
        normal: mint::Vector3 { x: 0.0, y: 1.0, z: 0.0 },
    };
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&s).unwrap();
    assert_eq!(buffer.create::<Shapes>().unwrap(), s);
    println!("glam and mint ok");
}
