//! What the build script reads from its environment: cargo's description of the target, and the variables
//! of the user's toolchain setup as the `cc` crate reads them. Each variable of the user's is watched
//! (`rerun-if-env-changed`); cargo's own are not, since cargo reruns the script when they change.

/// The variables the script reads: the process's, or a fixed table (the tests').
pub struct Env {
    fixed: Option<Vec<(String, String)>>,
    /// Cargo's instructions so far, printed at the end (see `main`).
    pub cargo: String,
}

impl Env {
    pub fn process() -> Env {
        Env { fixed: None, cargo: String::new() }
    }

    #[allow(dead_code)] // the tests' constructor
    pub fn fixed(vars: &[(&str, &str)]) -> Env {
        let mut fixed = Vec::new();
        for (k, v) in vars {
            fixed.push((k.to_string(), v.to_string()));
        }
        Env { fixed: Some(fixed), cargo: String::new() }
    }

    /// One of cargo's variables (`TARGET`, `OUT_DIR`, `CARGO_CFG_…`), not watched.
    pub fn cargo_var(&self, name: &str) -> Option<String> {
        match &self.fixed {
            Some(vars) => {
                for (k, v) in vars {
                    if k == name {
                        return Some(v.clone());
                    }
                }
                None
            }
            None => std::env::var_os(name).map(|v| v.to_string_lossy().into_owned()),
        }
    }

    /// One of cargo's variables, empty when unset.
    pub fn cargo_str(&self, name: &str) -> String {
        self.cargo_var(name).unwrap_or_default()
    }

    /// A variable of the user's, watched.
    pub fn get(&mut self, name: &str) -> Option<String> {
        self.cargo.push_str(&format!("cargo:rerun-if-env-changed={}\n", name));
        self.cargo_var(name)
    }

    pub fn warn(&mut self, message: &str) {
        for line in message.lines() {
            self.cargo.push_str(&format!("cargo:warning={}\n", line));
        }
    }
}

/// The machine the generator is built for, as cargo describes it.
pub struct Target {
    pub triple: String,
    pub host: String,
    pub arch: String,
    pub os: String,
    pub env: String,
    pub abi: String,
    pub vendor: String,
}

impl Target {
    pub fn from_env(env: &Env) -> Target {
        Target {
            triple: env.cargo_str("TARGET"),
            host: env.cargo_str("HOST"),
            arch: env.cargo_str("CARGO_CFG_TARGET_ARCH"),
            os: env.cargo_str("CARGO_CFG_TARGET_OS"),
            env: env.cargo_str("CARGO_CFG_TARGET_ENV"),
            abi: env.cargo_str("CARGO_CFG_TARGET_ABI"),
            vendor: env.cargo_str("CARGO_CFG_TARGET_VENDOR"),
        }
    }

    pub fn msvc(&self) -> bool {
        self.env == "msvc"
    }

    pub fn windows(&self) -> bool {
        self.os == "windows"
    }

    pub fn apple(&self) -> bool {
        self.vendor == "apple"
    }
}

/// A variable of the toolchain setup as the `cc` crate reads it, under four names from the most specific:
/// `VAR_<target>`, `VAR_<target_with_underscores>`, `HOST_VAR` (`TARGET_VAR` when building for another
/// machine than the one the script runs on), `VAR`. Every name is watched.
fn names(target: &Target, var: &str) -> [String; 4] {
    let kind = if target.triple == target.host { "HOST" } else { "TARGET" };
    [
        format!("{}_{}", var, target.triple),
        format!("{}_{}", var, target.triple.replace(['-', '.'], "_")),
        format!("{}_{}", kind, var),
        var.to_string(),
    ]
}

/// The value of the first of the four that is set, with its name: a blank one stands too, as with cc, and
/// then means none unless `blank` may be.
pub fn lookup(env: &mut Env, target: &Target, var: &str, blank: bool) -> Option<(String, String)> {
    let mut found = None;
    let mut first = true;
    for name in names(target, var) {
        let value = env.get(&name);
        if first {
            if let Some(v) = value {
                first = false;
                let v = v.trim().to_string();
                if blank || !v.is_empty() {
                    found = Some((v, name));
                }
            }
        }
    }
    found
}

/// The words of all four, the least specific first, so that a more specific one can undo a flag; without the
/// plain `VAR` when `plain` is false (its flags belong to a compiler that was not taken).
pub fn flags(env: &mut Env, target: &Target, var: &str, plain: bool) -> Vec<String> {
    let names = names(target, var);
    let mut flags = Vec::new();
    let mut k = 4;
    while k > 0 {
        k -= 1;
        if k == 3 && !plain {
            continue;
        }
        if let Some(v) = env.get(&names[k]) {
            for f in v.split_whitespace() {
                flags.push(f.to_string());
            }
        }
    }
    flags
}
