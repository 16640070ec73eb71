import { invoke } from "@/shell";

/** A new access token from the back end, which keeps the refresh token; null when it cannot. */
export async function renewAccessToken(): Promise<string | null> {
  try {
    const answer = (await invoke("refresh_token", {})) as { accessToken?: unknown } | null;
    return answer && typeof answer.accessToken === "string" && answer.accessToken !== "" ? answer.accessToken : null;
  } catch {
    return null;
  }
}
