#!/usr/bin/env bash
# What installs vantor, checked without installing it:
#  - the manual pages in man/ lint clean with mandoc (a cross reference to
#    another page of man/ is found once they are installed together);
#  - the Spack recipe compiles and, run against a stand-in for Spack's API,
#    names the release version, the libraries and the CMake options of the
#    Debian package;
#  - the conda recipe is YAML once its Jinja lines are handled, and says the same;
#  - the Apptainer definition's %post runs scripts/setup.sh and
#    scripts/build-release.sh, the build CI packages.
set -euo pipefail
cd "$(dirname "$0")/.."
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Manual pages.
pages=(man/*.1 man/*.5)
lint=$(mandoc -T lint -W style "${pages[@]}" 2>&1 || true)
while IFS= read -r line; do
  [ -n "$line" ] || continue
  if [[ $line =~ referenced\ manual\ not\ found:\ Xr\ ([^ ]+)\ ([0-9]) ]] &&
     [ -f "man/${BASH_REMATCH[1]}.${BASH_REMATCH[2]}" ]; then
    continue
  fi
  fail "mandoc: $line"
done <<< "$lint"
for page in "${pages[@]}"; do
  grep -qF "$(basename "$page")" cmake/install.cmake || fail "$page is not installed by cmake/install.cmake"
done

version=$(sed -n 's/^project(vantor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"

# The Spack recipe.
python3 -m py_compile packaging/spack/package.py || fail "packaging/spack/package.py does not compile"
python3 - "$version" <<'PY' || fail "packaging/spack/package.py"
import sys, types
version = sys.argv[1]
calls = {"version": [], "depends_on": []}
api = types.ModuleType("spack.package")
class CMakePackage:
    def define(self, name, value):
        return f"-D{name}:BOOL={'ON' if value else 'OFF'}" if isinstance(value, bool) else f"-D{name}={value}"
api.CMakePackage = CMakePackage
api.version = lambda v, **kw: calls["version"].append((v, kw))
api.depends_on = lambda dependency, **kw: calls["depends_on"].append(dependency)
for name in ("which", "join_path", "variant", "conflicts", "patch", "run_after", "on_package_attributes"):
    setattr(api, name, lambda *a, **kw: None)
api.__all__ = [n for n in dir(api) if not n.startswith("_")]
sys.modules["spack"] = types.ModuleType("spack")
sys.modules["spack.package"] = api
scope = {"__name__": "package"}
exec(compile(open("packaging/spack/package.py").read(), "package.py", "exec"), scope)
pkg = scope["Vantor"]
assert issubclass(pkg, CMakePackage), "Vantor is no CMakePackage"
assert [v for v, _ in calls["version"]] == [version], f"versions {calls['version']}, project {version}"
assert version in pkg.url, f"url {pkg.url} is not of {version}"
deps = [d.split("+")[0].split("@")[0] for d in calls["depends_on"]]
for need in ("netcdf-c", "cairo", "udunits", "cmake", "pkgconfig"):
    assert need in deps, f"no depends_on({need!r})"
args = pkg.cmake_args(pkg())
assert "-DVANTOR_TESTS:BOOL=OFF" in args, args
PY

# The conda recipe.
python3 - "$version" <<'PY' || fail "packaging/conda/recipe/meta.yaml"
import re, sys, yaml
version = sys.argv[1]
text = open("packaging/conda/recipe/meta.yaml").read()
values = dict(re.findall(r'{%\s*set\s+(\w+)\s*=\s*"([^"]*)"\s*%}', text))
text = re.sub(r"^\s*{%.*%}\s*$", "", text, flags=re.M)
def expr(m):
    e = m.group(1).strip()
    if e in values:
        return values[e]
    call = re.fullmatch(r"(\w+)\('(\w+)'\)", e)
    assert call, f"unknown Jinja expression {e}"
    return f"{call.group(1)}_{call.group(2)}"
text = re.sub(r"{{(.*?)}}", expr, text)
meta = yaml.safe_load(text)
assert meta["package"]["name"] == "vantor"
assert str(meta["package"]["version"]) == version, f"version {meta['package']['version']}, project {version}"
assert version in meta["source"]["url"]
host = [h.split()[0] for h in meta["requirements"]["host"]]
for need in ("libnetcdf", "cairo", "udunits2"):
    assert need in host, f"no host requirement {need}"
build = [b.split()[0] for b in meta["requirements"]["build"]]
for need in ("compiler_cxx", "cmake", "pkg-config"):
    assert need in build, f"no build requirement {need}"
assert "vantor --version" in meta["test"]["commands"]
script = open("packaging/conda/recipe/build.sh").read()
assert "-DVANTOR_TESTS=OFF" in script, "build.sh builds the tests"
PY

# The Apptainer definition: %post is the script CI runs.
post=$(awk '/^%/ { in_post = ($1 == "%post") ; next } in_post' packaging/apptainer/vantor.def)
grep -qE '^\s*scripts/setup\.sh( |$)' <<< "$post" || fail "vantor.def's %post does not run scripts/setup.sh"
grep -qE '^\s*scripts/build-release\.sh ' <<< "$post" || fail "vantor.def's %post does not run scripts/build-release.sh"
grep -q 'scripts/build-release.sh' packaging/deb-test.sh || fail "packaging/deb-test.sh does not build with scripts/build-release.sh"
grep -q "^Bootstrap: docker" packaging/apptainer/vantor.def && grep -q "^From: debian:" packaging/apptainer/vantor.def ||
  fail "vantor.def is not based on Debian"

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "manual pages, Spack and conda recipes and the Apptainer definition: clean"
