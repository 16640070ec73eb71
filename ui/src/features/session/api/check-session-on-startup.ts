import { invoke } from "@/shell";

/** Asks the back end to check its session; an expired one is announced by event. */
export function checkSessionOnStartup(): Promise<unknown> {
  return invoke("check_session_on_startup");
}
