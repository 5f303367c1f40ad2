// The generator fails on purpose for this item (a test-only switch); the compiler reports the failure at the
// derive and goes on with the rest of the crate.
use bufkit::ShaderType;

#[derive(ShaderType)]
//~      ^ internal failure requested by a test
struct Provoked {
    __bufkit_internal_failure_test: u32,
}

#[derive(ShaderType)]
struct Fine {
    a: u32,
}

fn main() {
    let _ = Fine { a: 1 }.a;
}
