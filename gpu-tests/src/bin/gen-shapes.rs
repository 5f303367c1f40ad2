//! Rewrites `tests/shapes/generated.rs` from the seeded shape generator.

use bufkit_gpu_tests::shapes::{generate, render_rust, COUNT, SEED};

fn main() {
    let path = std::path::Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/shapes/generated.rs");
    let text = render_rust(&generate(SEED, COUNT));
    if let Err(e) = std::fs::write(&path, text) {
        eprintln!("cannot write {}: {e}", path.display());
        std::process::exit(1);
    }
    println!("wrote {COUNT} shapes to {}", path.display());
}
