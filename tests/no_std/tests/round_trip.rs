use bufkit::{ArrayLength, Vec3, Vec4};
use bufkit_no_std_user::*;

#[test]
fn a_no_std_crate_writes_and_reads_its_types() {
    let camera = Camera {
        eye: Vec3::new(1.0, 2.0, 3.0),
        time: 4.0,
        color: mint::Vector4 { x: 5.0, y: 6.0, z: 7.0, w: 8.0 },
        light: glam::Vec3::new(9.0, 10.0, 11.0),
        exposure: 12.0,
        older: glam_0_29::Vec2::new(13.0, 14.0),
    };
    let bytes = camera_bytes(&camera).unwrap();
    let floats: Vec<f32> = bytes.chunks(4).map(|c| f32::from_le_bytes(c.try_into().unwrap())).collect();
    // The vec2 at 48, and the struct's size rounded up to its alignment of 16.
    assert_eq!(floats, [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 0.0, 0.0]);

    let particles = Particles {
        count: ArrayLength,
        items: (0..3).map(|i| Particle { position: Vec4::new(i as f32, 0.0, 0.0, 1.0) }).collect(),
    };
    let (bytes, back) = particles_round_trip(&particles).unwrap();
    assert_eq!(bytes.len(), 16 + 3 * 16);
    assert_eq!(bytes[..4], 3u32.to_le_bytes());
    assert_eq!(back, particles);
}
