//! Run time of bufkit's buffer I/O against a plain copy of the same bytes and a hand-written serializer,
//! side by side: every round runs each contender once, in turn, and the figures are medians over rounds.
//! `BENCH_ROUNDS` sets the number of rounds (default 15).

use std::hint::black_box;
use std::time::Instant;

use bufkit::{Mat4x4, StorageBuffer, UniformBuffer, Vec2, Vec3, Vec4};
use bufkit_runtime_bench::*;

const ELEMENTS: usize = 1_000_000;
const UNIFORM_WRITES: usize = 10_000_000;

struct Contender<'a> {
    name: &'static str,
    run: Box<dyn FnMut() + 'a>,
    secs: Vec<f64>,
}

fn contender<'a>(name: &'static str, run: impl FnMut() + 'a) -> Contender<'a> {
    Contender { name, run: Box::new(run), secs: Vec::new() }
}

fn median(xs: &[f64]) -> f64 {
    let mut v = xs.to_vec();
    v.sort_by(|a, b| a.partial_cmp(b).unwrap());
    let n = v.len();
    if n % 2 == 1 {
        v[n / 2]
    } else {
        (v[n / 2 - 1] + v[n / 2]) / 2.0
    }
}

/// Runs the contenders side by side and prints medians and ratios against the first two (the plain copy
/// and the hand-written serializer); `bytes` is what one run moves.
fn race(title: &str, bytes: usize, rounds: usize, cs: Vec<Contender>) {
    race_against(title, ["vs plain copy", "vs hand-written"], bytes, rounds, cs)
}

/// [`race`], the ratio columns named after the first two contenders.
fn race_against(title: &str, references: [&str; 2], bytes: usize, rounds: usize, mut cs: Vec<Contender>) {
    for c in cs.iter_mut() {
        (c.run)(); // warm caches and page in the buffers before the clock runs
    }
    for _ in 0..rounds {
        for c in cs.iter_mut() {
            let start = Instant::now();
            (c.run)();
            c.secs.push(start.elapsed().as_secs_f64());
        }
    }
    println!("\n{title} ({bytes} bytes per run, {rounds} rounds)");
    println!("  {:<34} {:>11} {:>10} {:>14} {:>16}", "", "median ms", "GB/s", references[0], references[1]);
    // Paired ratios: each round's runs saw the same machine load.
    let ratio =
        |a: &Contender, b: &Contender| median(&a.secs.iter().zip(&b.secs).map(|(x, y)| y / x).collect::<Vec<_>>());
    for c in &cs {
        let m = median(&c.secs);
        println!(
            "  {:<34} {:>11.3} {:>10.2} {:>14.2} {:>16.2}",
            c.name,
            m * 1e3,
            bytes as f64 / m / 1e9,
            ratio(c, &cs[0]),
            ratio(c, &cs[1])
        );
    }
}

fn particles() -> Particles {
    Particles {
        time: 1.5,
        particles: (0..ELEMENTS)
            .map(|i| {
                let f = i as f32;
                Particle {
                    position: Vec3::new(f, f + 0.25, f + 0.5),
                    mass: 1.0 + f,
                    velocity: Vec2::new(-f, 2.0 * f),
                    id: i as u32,
                }
            })
            .collect(),
    }
}

fn camera() -> Camera {
    let m = |s: f32| Mat4x4::from_cols([0, 1, 2, 3].map(|c| Vec4::new(s + c as f32, s, -s, 1.0)));
    Camera {
        view: m(1.0),
        proj: m(2.0),
        eye: Vec3::new(3.0, 4.0, 5.0),
        time: 6.0,
        resolution: Vec2::new(1920.0, 1080.0),
        frame: 7,
    }
}

/// Elements created from their bytes into new memory: a new `Vec` and a new fixed-size array, against the
/// same elements collected by hand from an exact-size iterator. Every run makes its value anew and drops it.
/// Small arrays are made `reps` times a run, so that a run is long enough for the clock.
/// `element` is a function item, so that the hand-written loops inline it as a user's code would.
fn create_race<T, const N: usize>(
    title: &str,
    rounds: usize,
    reps: usize,
    value: &[T],
    stride: usize,
    element: impl Fn(&[u8]) -> T + Copy,
) where
    T: bufkit::ShaderSize + bufkit::WriteInto + bufkit::CreateFrom + Copy + PartialEq + std::fmt::Debug,
{
    let src = bufkit::to_bytes(value).unwrap();
    assert_eq!(src.len(), N * stride);
    assert!(collect_by_hand(&src, stride, element) == value, "the hand-written collect misreads");
    assert!(bufkit::from_bytes::<Vec<T>>(&src).unwrap() == value, "from_bytes gave another Vec than was written");
    assert!(bufkit::from_bytes::<[T; N]>(&src).unwrap()[..] == *value, "from_bytes gave another array");
    let aligned = bufkit::from_bytes::<[Aligned16<T>; N]>(&src).unwrap();
    assert!(aligned.iter().map(|a| a.inner).eq(value.iter().copied()), "the aligned twins read other elements");
    let mut copy_dst = vec![0u8; src.len()];
    let src = &src[..];
    race(
        title,
        src.len() * reps,
        rounds,
        vec![
            contender("plain copy (copy_from_slice)", || {
                for _ in 0..reps {
                    black_box(&mut copy_dst[..]).copy_from_slice(black_box(src))
                }
            }),
            contender("hand-written exact-size collect", || {
                for _ in 0..reps {
                    black_box(collect_by_hand(black_box(src), stride, element));
                }
            }),
            contender("hand-written push loop", || {
                for _ in 0..reps {
                    black_box(push_by_hand(black_box(src), stride, element));
                }
            }),
            contender("bufkit from_bytes::<Vec<T>>", || {
                for _ in 0..reps {
                    black_box(bufkit::from_bytes::<Vec<T>>(black_box(src)).unwrap());
                }
            }),
            contender("bufkit from_bytes::<[T; N]>", || {
                for _ in 0..reps {
                    assert!(black_box(&bufkit::from_bytes::<[T; N]>(black_box(src))).is_ok());
                }
            }),
            // The array moved out of the result, into a variable of the caller's own: a copy in the caller's
            // frame, which no code in the library can spare it.
            contender("  ... unwrapped into a variable", || {
                for _ in 0..reps {
                    black_box(&bufkit::from_bytes::<[T; N]>(black_box(src)).unwrap());
                }
            }),
            contender("  ... T at 16-byte boundaries", || {
                for _ in 0..reps {
                    assert!(black_box(&bufkit::from_bytes::<[Aligned16<T>; N]>(black_box(src))).is_ok());
                }
            }),
            contender("hand-written [T; N] (array::from_fn)", || {
                for _ in 0..reps {
                    black_box(&array_by_hand::<T, N>(black_box(src), stride, element));
                }
            }),
        ],
    );
}

fn create_races(rounds: usize) {
    let particle = |i: usize| {
        let f = i as f32;
        Particle {
            position: Vec3::new(f, f + 0.25, f + 0.5),
            mass: 1.0 + f,
            velocity: Vec2::new(-f, 2.0 * f),
            id: i as u32,
        }
    };
    let instance = |i: usize| {
        let f = i as f32;
        Instance {
            position: Vec4::new(f, f + 0.5, -f, 1.0),
            color: Vec4::new(0.25, 0.5, 0.75, f),
            scale: Vec2::new(2.0, f),
            layer: i as u32,
            flags: !(i as u32),
        }
    };
    let particles: Vec<Particle> = (0..ELEMENTS).map(particle).collect();
    let instances: Vec<Instance> = (0..ELEMENTS).map(instance).collect();
    const FEW: usize = 10_000;
    let many = rounds.min(9);
    create_race::<Particle, FEW>(
        "Create from bytes: 10,000 x Particle (padded, stride 32), 100 times a run",
        rounds,
        100,
        &particles[..FEW],
        PARTICLE_STRIDE,
        particle_by_hand,
    );
    create_race::<Instance, FEW>(
        "Create from bytes: 10,000 x Instance (no padding, stride 48), 100 times a run",
        rounds,
        100,
        &instances[..FEW],
        INSTANCE_STRIDE,
        instance_by_hand,
    );
    create_race::<Particle, ELEMENTS>(
        "Create from bytes: 1,000,000 x Particle (padded, stride 32)",
        many,
        1,
        &particles,
        PARTICLE_STRIDE,
        particle_by_hand,
    );
    create_race::<Instance, ELEMENTS>(
        "Create from bytes: 1,000,000 x Instance (no padding, stride 48)",
        many,
        1,
        &instances,
        INSTANCE_STRIDE,
        instance_by_hand,
    );
}

fn main() {
    // The fixed-size arrays of a million elements that the create rows make live on the stack.
    std::thread::Builder::new().stack_size(1 << 30).spawn(run).unwrap().join().unwrap();
}

fn run() {
    let rounds: usize = std::env::var("BENCH_ROUNDS").ok().and_then(|s| s.parse().ok()).unwrap_or(15);
    println!("Run time: throughput as GB/s of buffer bytes; ratios are throughput over the reference's");
    println!("(1.00 = as fast; targets: at least 0.50 of the plain copy, at least 1.00 of the hand-written)");

    // Storage: 1,000,000 padded elements behind a header.
    let value = particles();
    let size = PARTICLES_HEADER + ELEMENTS * PARTICLE_STRIDE;
    let mut by_hand = vec![0u8; size];
    write_particles_by_hand(&value, &mut by_hand);
    let mut storage = StorageBuffer::new(Vec::new());
    storage.write(&value).unwrap();
    assert!(storage.as_ref()[..] == by_hand[..], "bufkit wrote other bytes than the hand-written serializer");

    {
        let src = by_hand.clone();
        let mut copy_dst = vec![0u8; size];
        let mut hand_dst = vec![0u8; size];
        let mut slice_dst = vec![0u8; size];
        let value = &value;
        let storage = &mut storage;
        race(
            "Write a storage buffer: Particles { time, particles: 1,000,000 x Particle }",
            size,
            rounds,
            vec![
                contender("plain copy (copy_from_slice)", || {
                    black_box(&mut copy_dst[..]).copy_from_slice(black_box(&src[..]))
                }),
                contender("hand-written serializer", || {
                    write_particles_by_hand(black_box(value), black_box(&mut hand_dst[..]))
                }),
                contender("bufkit StorageBuffer<Vec<u8>>", || {
                    black_box(&mut *storage).write(black_box(value)).unwrap()
                }),
                contender("bufkit StorageBuffer<&mut [u8]>", || {
                    StorageBuffer::new(black_box(&mut slice_dst[..])).write(black_box(value)).unwrap()
                }),
            ],
        );
    }

    {
        let src = storage.get_ref().clone();
        let mut copy_dst = vec![0u8; size];
        let mut hand_out = value.clone();
        let mut read_out = value.clone();
        let storage = &storage;
        let mut created = None;
        let mut hand_created = None;
        race(
            "Read a storage buffer back",
            size,
            rounds,
            vec![
                contender("plain copy (copy_from_slice)", || {
                    black_box(&mut copy_dst[..]).copy_from_slice(black_box(&src[..]))
                }),
                contender("hand-written deserializer", || {
                    read_particles_by_hand(black_box(&src[..]), black_box(&mut hand_out))
                }),
                contender("bufkit read (into a value)", || black_box(storage).read(black_box(&mut read_out)).unwrap()),
                contender("bufkit create (a new value)", || {
                    created = Some(black_box(storage).create::<Particles>().unwrap());
                }),
                contender("hand-written create (a new value)", || {
                    hand_created = Some(create_particles_by_hand(black_box(&src[..])));
                }),
            ],
        );
        assert!(read_out == value && hand_out == value, "a read gave another value than was written");
        assert!(created.as_ref() == Some(&value), "create gave another value than was written");
        assert!(hand_created.as_ref() == Some(&value), "the hand-written create gave another value");
    }

    create_races(rounds);
    vertex_race(rounds);

    // Uniform: one typical block written again and again.
    let cam = camera();
    let mut cam_by_hand = [0u8; CAMERA_SIZE];
    write_camera_by_hand(&cam, &mut cam_by_hand);
    let mut uniform = UniformBuffer::new([0u8; CAMERA_SIZE]);
    uniform.write(&cam).unwrap();
    assert!(uniform.as_ref()[..] == cam_by_hand[..], "bufkit wrote other bytes than the hand-written serializer");
    {
        let src = cam_by_hand;
        let mut copy_dst = [0u8; CAMERA_SIZE];
        let mut hand_dst = [0u8; CAMERA_SIZE];
        let mut vec_uniform = UniformBuffer::new(Vec::new());
        vec_uniform.write(&cam).unwrap();
        let cam = &cam;
        let uniform = &mut uniform;
        race(
            "Write a uniform buffer: Camera (160 bytes), 10,000,000 times",
            CAMERA_SIZE * UNIFORM_WRITES,
            rounds.min(7),
            vec![
                contender("plain copy (copy_from_slice)", || {
                    for _ in 0..UNIFORM_WRITES {
                        black_box(&mut copy_dst).copy_from_slice(black_box(&src));
                    }
                }),
                contender("hand-written serializer", || {
                    for _ in 0..UNIFORM_WRITES {
                        write_camera_by_hand(black_box(cam), black_box(&mut hand_dst));
                    }
                }),
                contender("bufkit UniformBuffer<[u8; 160]>", || {
                    for _ in 0..UNIFORM_WRITES {
                        black_box(&mut *uniform).write(black_box(cam)).unwrap();
                    }
                }),
                contender("bufkit UniformBuffer<Vec<u8>>", || {
                    for _ in 0..UNIFORM_WRITES {
                        black_box(&mut vec_uniform).write(black_box(cam)).unwrap();
                    }
                }),
            ],
        );
    }
}

/// A vertex buffer of a million vertices, written by bufkit from the vertex structs, against the `repr(C)`
/// twin's bytes copied into place and appended to a `Vec` (what `bytemuck::cast_slice` gives a program that
/// keeps its vertices in the twin's form).
fn vertex_race(rounds: usize) {
    use bufkit::vertex::{Snorm8x4, Unorm8x4};
    use bufkit::VertexLayout;

    let vertices: Vec<MeshVertex> = (0..ELEMENTS)
        .map(|i| {
            let f = i as f32;
            MeshVertex {
                position: Vec3::new(f, f + 0.25, f + 0.5),
                normal: Snorm8x4([i as i8, 0, 127, 0]),
                uv: [f * 0.5, 1.0 - f],
                color: Unorm8x4([i as u8, 1, 2, 255]),
            }
        })
        .collect();
    let twins: Vec<MeshVertexPod> = vertices.iter().map(MeshVertexPod::from).collect();
    let by_field: Vec<MeshVertexRust> = vertices.iter().map(MeshVertexRust::from).collect();
    let size = ELEMENTS * MeshVertex::LAYOUT.array_stride as usize;
    assert_eq!(std::mem::size_of::<MeshVertexPod>(), MeshVertex::LAYOUT.array_stride as usize);
    // The rows are the paths they are named after.
    assert!(bufkit::vertex::writes_as_block(&vertices), "the repr(C) vertex is not copied as one block");
    assert!(!bufkit::vertex::writes_as_block(&by_field), "the repr(Rust) vertex is copied as one block");
    assert!(bufkit::vertex_bytes(&vertices) == bytemuck::cast_slice::<_, u8>(&twins), "the twin's bytes differ");
    assert!(bufkit::vertex_bytes(&by_field) == bytemuck::cast_slice::<_, u8>(&twins), "the twin's bytes differ");
    let mut into_dst = vec![0xffu8; size];
    bufkit::write_vertices_into(&vertices, &mut into_dst).unwrap();
    assert!(into_dst == bytemuck::cast_slice::<_, u8>(&twins), "the twin's bytes differ");
    let mut field_into_dst = vec![0xffu8; size];
    bufkit::write_vertices_into(&by_field, &mut field_into_dst).unwrap();
    assert!(field_into_dst == bytemuck::cast_slice::<_, u8>(&twins), "the twin's bytes differ");

    let mut copy_dst = vec![0u8; size];
    let mut append_dst: Vec<u8> = Vec::with_capacity(size);
    let mut bufkit_dst: Vec<u8> = Vec::with_capacity(size);
    let mut field_dst: Vec<u8> = Vec::with_capacity(size);
    race_against(
        "Write a vertex buffer: 1,000,000 x MeshVertex (28-byte stride)",
        ["vs cast+copy", "vs cast+append"],
        size,
        rounds,
        vec![
            contender("bytemuck::cast_slice, copy_from_slice", || {
                black_box(&mut copy_dst[..]).copy_from_slice(bytemuck::cast_slice(black_box(&twins[..])))
            }),
            contender("bytemuck::cast_slice, extend a Vec", || {
                let dst = black_box(&mut append_dst);
                dst.clear();
                dst.extend_from_slice(bytemuck::cast_slice(black_box(&twins[..])))
            }),
            contender("bufkit write_vertices_into a slice", || {
                bufkit::write_vertices_into(black_box(&vertices[..]), black_box(&mut into_dst[..])).unwrap()
            }),
            contender("bufkit write_vertices into a Vec", || {
                let dst = black_box(&mut bufkit_dst);
                dst.clear();
                bufkit::write_vertices(black_box(&vertices[..]), dst)
            }),
            contender("  by field (repr(Rust)): slice", || {
                bufkit::write_vertices_into(black_box(&by_field[..]), black_box(&mut field_into_dst[..])).unwrap()
            }),
            contender("  by field (repr(Rust)): Vec", || {
                let dst = black_box(&mut field_dst);
                dst.clear();
                bufkit::write_vertices(black_box(&by_field[..]), dst)
            }),
        ],
    );
}
