# Sourced by the scripts: installs the Debian packages they need when they are missing.

ORVEX_PACKAGES=(
  cmake make g++ pkg-config git
  libsdl2-dev libepoxy-dev libopenal-dev libstb-dev zlib1g-dev
  libgl1-mesa-dri libegl-mesa0 libegl-dev libgles-dev
  libgtest-dev libbenchmark-dev
)

# The desktop build's packages.
orvex_setup() { orvex_install "${ORVEX_PACKAGES[@]}"; }

# orvex_install PACKAGE...: installs those not installed yet, as root directly, else through
# sudo, else prints the one apt-get line to run and exits.
orvex_install() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "orvex: not a Debian system; make sure these are installed: $*" >&2
    return 0
  fi
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0

  # Another apt run (an unattended upgrade) may hold the lock: wait for it instead of failing.
  local apt=(apt-get -o DPkg::Lock::Timeout=900)
  local install=("${apt[@]}" install -y --no-install-recommends "${missing[@]}")
  echo "orvex: installing ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" update
    DEBIAN_FRONTEND=noninteractive "${install[@]}"
  elif command -v sudo >/dev/null 2>&1; then
    sudo DEBIAN_FRONTEND=noninteractive "${apt[@]}" update
    sudo DEBIAN_FRONTEND=noninteractive "${install[@]}"
  else
    echo "orvex: some packages are missing. As root, run:" >&2
    echo "  apt-get update && ${install[*]}" >&2
    exit 1
  fi
}
