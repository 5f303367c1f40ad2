//! Rewrites `tests/shapes/generated.rs` and `tests/vertex_shapes/generated.rs` from the seeded generators.

use bufkit_gpu_tests::shapes::{generate, render_rust, COUNT, SEED};

fn main() {
    let path = std::path::Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/shapes/generated.rs");
    let text = render_rust(&generate(SEED, COUNT));
    if let Err(e) = std::fs::write(&path, text) {
        eprintln!("cannot write {}: {e}", path.display());
        std::process::exit(1);
    }
    println!("wrote {COUNT} shapes to {}", path.display());

    use bufkit_gpu_tests::vertex_shapes;
    let path = std::path::Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/vertex_shapes/generated.rs");
    let text = vertex_shapes::render_rust(&vertex_shapes::generate(vertex_shapes::SEED, vertex_shapes::COUNT));
    if let Err(e) = std::fs::write(&path, text) {
        eprintln!("cannot write {}: {e}", path.display());
        std::process::exit(1);
    }
    println!("wrote {} vertex buffer pairs to {}", vertex_shapes::COUNT, path.display());
}
