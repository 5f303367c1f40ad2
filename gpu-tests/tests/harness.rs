//! The compute harness on hand-made bytes, before any derived type is involved: if these fail, the
//! GPU case tests cannot be trusted either.

use bufkit_gpu_tests::gpu::{bytes_of, Binding, Gpu};

#[test]
fn uniform_and_storage_inputs_reach_the_shader_word_for_word() {
    let gpu = Gpu::open();
    // vec3 followed by a scalar that shares its 16-byte slot, then a vec2 at 16.
    let shader = r#"
        struct S { a: vec3<u32>, b: u32, c: vec2<u32> }
        @group(0) @binding(0) var<uniform> u: S;
        @group(0) @binding(1) var<storage, read> s: S;
        @group(0) @binding(2) var<storage, read_write> out: array<u32>;
        @compute @workgroup_size(1) fn main() {
            out[0] = u.a.x; out[1] = u.a.y; out[2] = u.a.z; out[3] = u.b; out[4] = u.c.x; out[5] = u.c.y;
            out[6] = s.a.x; out[7] = s.a.y; out[8] = s.a.z; out[9] = s.b; out[10] = s.c.x; out[11] = s.c.y;
        }"#;
    let u: Vec<u32> = vec![0x1111_0001, 0x2222_0002, 0x3333_0003, 0x4444_0004, 0x5555_0005, 0x6666_0006, 0, 0];
    let s: Vec<u32> = u.iter().map(|w| !w).collect();
    let out =
        gpu.run_words(shader, &[Binding::uniform(bytes_of(&u)), Binding::storage(bytes_of(&s))], 12, &[]).unwrap();
    assert_eq!(&out[..6], &u[..6]);
    assert_eq!(&out[6..], &s[..6]);
}

#[test]
fn bytes_written_by_the_shader_come_back_in_place() {
    let gpu = Gpu::open();
    let shader = r#"
        struct S { a: f32, b: vec3<i32>, c: u32 }
        @group(0) @binding(0) var<storage, read_write> out: S;
        @compute @workgroup_size(1) fn main() {
            out = S(1.5, vec3<i32>(-1, -2, 0x7fffffff), 0xdeadbeefu);
        }"#;
    let read = gpu.run(shader, &[Binding::output(32)], &[]).unwrap();
    let mut expected = Vec::new();
    expected.extend(1.5f32.to_le_bytes());
    expected.extend([0u8; 12]); // vec3<i32> starts at 16
    expected.extend((-1i32).to_le_bytes());
    expected.extend((-2i32).to_le_bytes());
    expected.extend(i32::MAX.to_le_bytes());
    expected.extend(0xdead_beefu32.to_le_bytes());
    assert_eq!(read[0], expected);
}

#[test]
fn each_dynamic_offset_selects_its_own_window() {
    let gpu = Gpu::open();
    let stride = gpu.min_uniform_offset_alignment().max(gpu.min_storage_offset_alignment()) as usize;
    let shader = r#"
        @group(0) @binding(0) var<uniform> u: vec4<u32>;
        @group(0) @binding(1) var<storage, read> s: vec4<u32>;
        @group(0) @binding(2) var<storage, read_write> out: array<u32>;
        @compute @workgroup_size(1) fn main() {
            out[0] = u.x; out[1] = u.w; out[2] = s.y; out[3] = s.z;
        }"#;
    let mut bytes = vec![0u8; stride * 3];
    for window in 0..3u32 {
        let words = [window * 16 + 1, window * 16 + 2, window * 16 + 3, window * 16 + 4];
        bytes[window as usize * stride..][..16].copy_from_slice(&bytes_of(&words));
    }
    for window in 0..3u32 {
        let offset = window * stride as u32;
        let out = gpu
            .run_words(
                shader,
                &[Binding::uniform(bytes.clone()).dynamic(16), Binding::storage(bytes.clone()).dynamic(16)],
                4,
                &[offset, offset],
            )
            .unwrap();
        assert_eq!(out, [window * 16 + 1, window * 16 + 4, window * 16 + 2, window * 16 + 3], "window {window}");
    }
}

#[test]
fn array_length_counts_the_bound_bytes() {
    let gpu = Gpu::open();
    let shader = r#"
        struct S { head: vec2<u32>, items: array<vec3<f32>> }
        @group(0) @binding(0) var<storage, read> s: S;
        @group(0) @binding(1) var<storage, read_write> out: array<u32>;
        @compute @workgroup_size(1) fn main() { out[0] = arrayLength(&s.items); }"#;
    // head at 0, items from 16 with stride 16: five elements take 16 + 5 * 16 bytes.
    for n in [1usize, 5] {
        let out = gpu.run_words(shader, &[Binding::storage(vec![0u8; 16 + n * 16])], 1, &[]).unwrap();
        assert_eq!(out, [n as u32]);
    }
}

#[test]
fn a_faulty_shader_is_an_error_not_a_hang() {
    let gpu = Gpu::open();
    let err = gpu.run_words("@compute @workgroup_size(1) fn main() { let x: u32 = 1.5; }", &[], 1, &[]).unwrap_err();
    assert!(err.contains("validation"), "{err}");
}

mod flatten_shaders {
    use bufkit_gpu_tests::flatten::{read_all_shader, scalar_paths, write_all_shader};
    use bufkit_gpu_tests::gpu::{words_of, Binding, Gpu, Space};

    const DECL: &str = "struct In { a: vec3<f32>, b: i32 }\n\
        struct S { m: mat2x3<f32>, i: array<In, 2>, u: u32, r: array<vec2<u32>> }";

    #[test]
    fn the_write_shader_stores_each_word_where_the_layout_puts_it() {
        let gpu = Gpu::open();
        let n = 2;
        let count = scalar_paths(DECL, "S", "x", n).unwrap().len();
        // m: 2 columns of 3, i: 2 x (3 + 1), u, r: 2 x 2.
        assert_eq!(count, 6 + 8 + 1 + 4);
        let values: Vec<u32> = (1..=count as u32).map(|k| 0x4a00_0000 | k).collect();
        let shader = write_all_shader(DECL, "S", &values, n).unwrap();
        // m at 0 (columns at 0 and 16), i at 32 (stride 16), u at 64, r at 72 (stride 8): 88 bytes.
        let out = gpu.run(&shader, &[Binding::output(88)], &[]).unwrap();
        let v = |k: usize| values[k];
        let expected = [
            v(0),
            v(1),
            v(2),
            0,
            v(3),
            v(4),
            v(5),
            0, // m
            v(6),
            v(7),
            v(8),
            v(9),
            v(10),
            v(11),
            v(12),
            v(13), // i
            v(14),
            0,
            v(15),
            v(16),
            v(17),
            v(18), // u, padding to 72, r
        ];
        assert_eq!(words_of(&out[0]), expected);
    }

    #[test]
    fn reading_back_what_was_written_gives_every_word_and_the_array_length() {
        let gpu = Gpu::open();
        for n in [1u32, 3] {
            let count = scalar_paths(DECL, "S", "x", n).unwrap().len();
            let values: Vec<u32> = (0..count as u32).map(|k| 0xc0de_0000 ^ (k * 0x0101)).collect();
            let write = write_all_shader(DECL, "S", &values, n).unwrap();
            let bytes = gpu.run(&write, &[Binding::output(72 + 8 * n as usize)], &[]).unwrap().remove(0);
            for space in [Space::StorageRead, Space::StorageReadWrite] {
                let (read, words) = read_all_shader(DECL, "S", space, n).unwrap();
                let input = Binding { space, bytes: bytes.clone(), dynamic_size: None, read_back: false };
                let out = gpu.run_words(&read, &[input], words, &[]).unwrap();
                assert_eq!(out[..count], values[..], "n = {n}, {space:?}");
                assert_eq!(out[count], n, "arrayLength, n = {n}");
            }
        }
    }
}
