import { invoke } from "@/shell";

/** The signed-in user's record from the server. */
export function getMeCommand(token: string): Promise<unknown> {
  return invoke("get_me", { token });
}
