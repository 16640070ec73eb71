import { invoke } from "@/shell";

/** What the back end answers for a sign-in (the refresh token stays in the back end). */
export interface LoginAnswer {
  accessToken?: string;
  user?: unknown;
  offline?: boolean;
}

/** Signs in online, or offline with the last account used online on this device. */
export async function loginCommand(username: string, password: string): Promise<LoginAnswer> {
  const answer = await invoke("login", { username, password });
  return typeof answer === "object" && answer !== null ? (answer as LoginAnswer) : {};
}
