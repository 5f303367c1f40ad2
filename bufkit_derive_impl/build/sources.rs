//! The generator's sources: the list that the build script, the CMake projects and the package's check read
//! (cpp/sources.txt), which of them run once per derive (cpp/once-per-derive.txt), and which of those work on
//! tokens alone (cpp/token-level.txt).

use crate::env::Env;
use std::fs;

/// The generator's sources, one list that the CMake projects and the package's check read too.
const SOURCE_LIST: &str = "sources.txt";
/// The code that runs once per derive (the list says which and why), built at its own level (`unity.rs`).
const COLD_LIST: &str = "once-per-derive.txt";
/// The once-per-derive code that works on tokens alone, which may share a per-token unity file (`unity.rs`).
const TOKEN_LEVEL_LIST: &str = "token-level.txt";

pub struct Source {
    /// Relative to the C++ root, with `/` separators.
    pub name: String,
    pub size: u64,
    pub cold: bool,
    /// Once-per-derive code that works on tokens alone: it may go into a per-token unity file.
    pub token_level: bool,
}

/// The sources, each watched with the folders holding them (cargo watches a folder's whole tree, which
/// catches an edited header there). The C++ root itself is not watched that way, since it holds the tests,
/// tools and fuzz targets: its headers are watched one by one. An error says which file could not be read.
pub fn collect(root: &str, env: &mut Env) -> Result<Vec<Source>, String> {
    let cold_list = read_list(root, COLD_LIST, env)?;
    let token_level_list = read_list(root, TOKEN_LEVEL_LIST, env)?;
    let names = read_list(root, SOURCE_LIST, env)?;
    let mut sources = Vec::new();
    let mut folders: Vec<String> = Vec::new();
    for name in names {
        let path = format!("{}/{}", root, name);
        let size = match fs::metadata(&path) {
            Ok(m) => m.len(),
            Err(e) => return Err(format!("cpp/{} lists `{}`, which cannot be read: {}", SOURCE_LIST, name, e)),
        };
        env.cargo.push_str(&format!("cargo:rerun-if-changed={}\n", path));
        if let Some((folder, _)) = name.rsplit_once('/') {
            if !folders.contains(&folder.to_string()) {
                env.cargo.push_str(&format!("cargo:rerun-if-changed={}/{}\n", root, folder));
                folders.push(folder.to_string());
            }
        }
        let mut cold = false;
        for c in &cold_list {
            cold = cold || listed(&name, c);
        }
        let mut token_level = false;
        for t in &token_level_list {
            token_level = token_level || listed(&name, t);
        }
        if token_level && !cold {
            return Err(format!(
                "cpp/{} lists `{}`, which cpp/{} does not: only once-per-derive code may share a per-token file",
                TOKEN_LEVEL_LIST, name, COLD_LIST
            ));
        }
        sources.push(Source { name, size, cold, token_level });
    }
    let entries = match fs::read_dir(root) {
        Ok(rd) => rd,
        Err(e) => return Err(format!("cannot read {}: {}", root, e)),
    };
    for entry in entries {
        let file = match entry {
            Ok(e) => e.file_name().to_string_lossy().into_owned(),
            Err(e) => return Err(format!("cannot read {}: {}", root, e)),
        };
        if file.ends_with(".h") {
            env.cargo.push_str(&format!("cargo:rerun-if-changed={}/{}\n", root, file));
        }
    }
    // A renamed file must not move to the other level unnoticed.
    for (list, entries) in [(COLD_LIST, &cold_list), (TOKEN_LEVEL_LIST, &token_level_list)] {
        for entry in entries {
            let mut found = false;
            for s in &sources {
                found = found || listed(&s.name, entry);
            }
            if !found {
                return Err(format!("cpp/{} lists `{}`, which names no source of the generator", list, entry));
            }
        }
    }
    Ok(sources)
}

/// Whether the source `name` is the list's `entry`: the file itself, or a file under the folder `entry/`.
fn listed(name: &str, entry: &str) -> bool {
    name == entry || (entry.ends_with('/') && name.starts_with(entry))
}

/// The entries of one of the lists beside the sources: one a line, `#` comments and blank lines skipped.
fn read_list(root: &str, list: &str, env: &mut Env) -> Result<Vec<String>, String> {
    let path = format!("{}/{}", root, list);
    env.cargo.push_str(&format!("cargo:rerun-if-changed={}\n", path));
    let text = match fs::read_to_string(&path) {
        Ok(t) => t,
        Err(e) => return Err(format!("cannot read {}: {}", path, e)),
    };
    let mut entries = Vec::new();
    for line in text.lines() {
        let line = line.trim();
        if !line.is_empty() && !line.starts_with('#') {
            entries.push(line.to_string());
        }
    }
    Ok(entries)
}
