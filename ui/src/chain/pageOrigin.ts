// The origin named in the signed login text. A page served from the app's own scheme may
// report the opaque origin "null"; the scheme and host it was loaded from are its origin then.
export function pageOrigin(
  where: Pick<Location, "origin" | "protocol" | "host">,
): string {
  return where.origin && where.origin !== "null"
    ? where.origin
    : `${where.protocol}//${where.host}`;
}
