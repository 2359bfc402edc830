#!/bin/sh
# make release: dist/ from a committed tree that passes `make check`:
#
#   dist/web/                          the page as readers load it, for a static file host
#   dist/kettochi.html                 the same page in one file, to open from disk
#   dist/kettochi-V-windows-x64.zip    the Windows edition, with kettochi.html beside the exe
#   dist/kettochi_V_ARCH.deb           the Debian package (make package)
#   dist/kettochi-V.tar.gz             the sources (git archive)
#   dist/RELEASE.txt                   what each file is for, Japanese first
#   dist/SHA256SUMS                    every file's SHA-256 (sha256sum -c SHA256SUMS)
#
# The same commit gives the same bytes from any folder: every time inside is
# SOURCE_DATE_EPOCH, the last commit's date unless it is set (it must be
# where there is no git: a tree unpacked from a source archive). The
# publisher's settings (KETTOCHI_HOMEPAGE, KETTOCHI_MAINTAINER) go to every
# build; a maintainer on a reserved domain, the placeholder's among them, is
# refused. Run by the Makefile, which gives MAKE, JOBS, VERSION and the
# settings.
set -e
cd "$(dirname "$0")/.."
stop() { echo "make release: $*" >&2; exit 1; }
MAKE=${MAKE:-make}
JOBS=${JOBS:-2}
VERSION=${VERSION:?}
homepage=${KETTOCHI_HOMEPAGE:-}
maintainer=${KETTOCHI_MAINTAINER:-}

if [ -e .git ] && command -v git >/dev/null; then
  [ -z "$(git status --porcelain)" ] ||
    stop "the tree has changes that are not committed (git status): commit them, or stash them, first"
  commit=$(git rev-parse HEAD)
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
else
  [ -n "${SOURCE_DATE_EPOCH:-}" ] ||
    stop "no git here to date the release: set SOURCE_DATE_EPOCH (the sources' date, in seconds since 1970)"
  commit=""
fi
case $SOURCE_DATE_EPOCH in ''|*[!0-9]*) stop "SOURCE_DATE_EPOCH is \"$SOURCE_DATE_EPOCH\", not a number of seconds" ;; esac
export SOURCE_DATE_EPOCH

# A maintainer who can be written to: not the placeholder of a local build,
# nor any address on a domain reserved for examples and tests.
[ -n "$maintainer" ] ||
  stop "set KETTOCHI_MAINTAINER='Name <mail>': the package's placeholder maintainer is on the reserved .example domain"
domain=$(printf '%s' "$maintainer" | sed -n 's/.*@\([^>]*\)>$/\1/p' | tr 'A-Z' 'a-z')
case $domain in
  *.example|*.test|*.invalid|*.localhost|example.com|*.example.com|example.net|*.example.net|example.org|*.example.org)
    stop "KETTOCHI_MAINTAINER is on $domain, a domain reserved for examples: name an address that can be written to" ;;
esac

settings() { printf '%s\n' "KETTOCHI_HOMEPAGE=$homepage" "KETTOCHI_MAINTAINER=$maintainer"; }
run_make() { "$MAKE" --no-print-directory JOBS="$JOBS" KETTOCHI_HOMEPAGE="$homepage" KETTOCHI_MAINTAINER="$maintainer" "$@"; }
run_make check
run_make web windows package

arch=$(dpkg --print-architecture)
zip=kettochi-$VERSION-windows-x64.zip
deb=kettochi_${VERSION}_$arch.deb
sources=kettochi-$VERSION.tar.gz
rm -rf dist
mkdir dist
# The page's folder as the build made it, whatever its files are called.
cp -R build/web dist/web
cp build/web/kettochi.html dist/kettochi.html
cp "build-windows/$zip" "dist/$zip"
cp "build-package/$deb" "dist/$deb"
if [ -n "$commit" ]; then
  git archive --format=tar.gz --prefix="kettochi-$VERSION/" -o "dist/$sources" HEAD
else
  # The tree as it is, less what building makes, in the same order and with
  # the same times and owners from any folder.
  tar --create --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --mode=go-w --exclude=./dist --exclude='./build' --exclude='./build-*' --exclude=./web/node_modules \
    --transform="s|^\./|kettochi-$VERSION/|" . | gzip -9n > "dist/$sources"
fi
date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)
date_ja=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y年%-m月%-d日)
cmake -DIN=packaging/RELEASE.txt.in -DOUT=dist/RELEASE.txt -DKETTOCHI_HOMEPAGE="$homepage" \
  -DVERSION="$VERSION" -DCOMMIT="${commit:-(a source archive: no commit known)}" -DDATE="$date" -DDATE_JA="$date_ja" \
  -DZIP="$zip" -DDEB="$deb" -DSOURCES="$sources" -P cmake/fill.cmake
(cd dist && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum > SHA256SUMS)
(cd dist && sha256sum --quiet -c SHA256SUMS) || stop "dist/SHA256SUMS does not check"

# The publisher's page, named wherever a reader looks for it, or nowhere.
python3 tools/release_settings.py dist "$homepage" "$maintainer" || stop "the settings are not where a reader looks for them (above)"
echo "make release: dist/ for $VERSION, ${commit:-no commit}, $date:"
(cd dist && ls -1d web "$zip" "$deb" "$sources" kettochi.html RELEASE.txt SHA256SUMS)
